// What both benchmark programs measure: generated catalogues on disk, the
// lookups with a known answer in each, the reference cost of reading the
// file, and the summary of one run against the goals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>

#include "generator.h"
#include <string>
#include <vector>

namespace qelbench {

// One catalogue written to <folder>/receiver.ini, with the arguments of the
// lookups that hit its first receiver, its last receiver, or none.
struct Workload {
    int receivers = 0;
    std::string folder;
    std::string file;
    std::size_t bytes = 0;
    std::vector<short> ids;  // every receiver's id, in list order

    short idFirst = 0, idLast = 0, idMiss = 0;
    std::string nameFirst, nameLast, nameMiss;
    std::string aliasFirst, aliasLast, aliasMiss;  // each receiver's last alias
    short oldFirst = 0, oldLast = 0, oldMiss = 0;
    int l2First = 0, l2Last = 0;
};

// Writes the catalogue of n receivers (seed fixed) of the given shape into
// a new folder under root. Throws std::runtime_error when the file cannot
// be written.
Workload MakeWorkload(const std::string& root, int n,
                      qelgen::Shape shape = qelgen::Shape::Benchmark);

// The reference for a load: the file read whole into memory and its lines
// counted. Returns the number of lines.
std::size_t ReadAndCountLines(const std::string& path);

// The lookups, by kind and by hit.
enum class Lookup { ById, ByName, ByNameOrAlias, ByOldId };
enum class Hit { First, Last, Miss };
extern const Lookup kLookups[4];
extern const Hit kHits[3];
const char* LookupName(Lookup kind);
const char* HitName(Hit hit);
// Runs the lookup once; returns the result code and the id found.
int RunLookup(const Workload& w, Lookup kind, Hit hit, short* foundId);
// The answer that lookup must give: the result code and the id.
bool LookupAnswerIsRight(const Workload& w, Hit hit, int result, short foundId);

// The enumerator walks; each returns the number of entries it passed.
enum class Walk { Receivers, Enabled, HomeReceivers, Manufacturers, Aliases };
extern const Walk kWalks[5];
const char* WalkName(Walk walk);
long RunWalk(const Workload& w, Walk walk);

// Measured figures of one run, by name ("load/32768", "by_id/last/256",
// "walk/aliases/256" per entry), in nanoseconds.
struct Results {
    std::string build;  // what was measured, for the report
    std::map<std::string, double> ns;
    std::map<int, std::size_t> fileBytes;
};

std::string LoadName(int n);
std::string ReferenceName(int n);
std::string PeerName(int n);         // inih, handler that does nothing
std::string PeerNumbersName(int n);  // inih, number lists through strtod
std::string LookupKey(Lookup kind, Hit hit, int n);
std::string WalkKey(Walk walk, int n);

struct Goal {
    std::string what;
    double ratio = 0;
    double limit = 0;
    bool measured = false;
    bool Passed() const { return measured && ratio <= limit; }
};

// The goals over sizes small < middle < large: per-receiver load at large
// against middle; every lookup at large against small. (The load against
// inih and its memory: qelvan32_rounds.)
std::vector<Goal> EvaluateGoals(const Results& r, int small, int middle, int large);

// The tables and the goals as Markdown, for the terminal and for the docs.
void PrintSummary(std::FILE* out, const Results& r, const std::vector<int>& sizes,
                  const std::vector<Goal>& goals);
// Every figure as "name<TAB>value" lines, for scripts and the plot.
bool WriteFigures(const std::string& path, const Results& r, const std::vector<Goal>& goals);

}  // namespace qelbench
