// Queries from several threads at once over one loaded catalogue. The
// library takes no locks: queries only read, so every thread must get
// exactly the answers that one thread alone gets. Meant to run clean under
// AddressSanitizer and ThreadSanitizer as well.
#include "queries/fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qeltest::Catalogue;
using qeltest::Filled;
using qeltest::Lib;

// At most 1000 receivers fit the three-digit names. The 300 here exceed the 240 ids handed out
// below, so receivers 240 to 299 reuse ids 0 to 59.
constexpr int kReceivers = 300;
constexpr int kThreads = 8;
constexpr int kRounds = 20;
// Receiver i takes entry i % 5. "maker c" differs from the listed MakerC in case and blank, and
// "Nobody" is not in the [Manufacturers] list at all.
const char* const kMakers[] = {"MakerA", "MakerB", "maker c", "MakerD", "Nobody"};

// Pads to three digits, so 7 gives "007". The argument must stay below 1000: with four digits the
// unsigned subtraction wraps and the string constructor throws.
std::string Number(int i) {
    std::string s = std::to_string(i);
    return std::string(3 - s.size(), '0') + s;
}

std::string ReceiverName(int i) { return "Gen " + Number(i); }
std::string AliasText(int i, int a) { return "G" + Number(i) + " alias " + std::to_string(a); }

// Shared ids (ids below 60 belong to two receivers), old ids shared three
// ways, both L2 states, disabled receivers, linked and unlinked makers,
// aliases with gaps, rows from the file and Blue Book keys.
std::string GeneratedIni() {
    std::string list = "[Receivers]\n", sections;
    for (int i = 0; i < kReceivers; ++i) {
        list += std::to_string(i) + "=" + ReceiverName(i) + "\n";
        sections += "[" + ReceiverName(i) + "]\n";
        // Receivers 5 and 245 both get id 5, so a lookup by that id has two candidates and must
        // settle on the same one in every thread.
        sections += "RxId=" + std::to_string(i % 240) + "\n";
        // Old id 2 belongs to receivers 6, 7 and 8, which differ in maker and L2 state; those two
        // decide which of them a lookup by old id may return.
        sections += "OldRxId=" + std::to_string(i / 3) + "\n";
        sections += std::string("L2=") + (i % 2 ? "Yes" : "No") + "\n";
        sections += std::string("Enabled=") + (i % 7 == 3 ? "No" : "Yes") + "\n";
        sections += std::string("Manufacturer=") + kMakers[i % 5] + "\n";
        sections += "AliasN=" + std::to_string(i % 4) + "\n";
        for (int a = 0; a < i % 4; ++a) {
            // Leaves a hole inside the AliasN range: receiver 18 has AliasN=2, but its Alias1
            // starts with "." and so is no alias.
            const bool skipped = a == 1 && i % 9 == 0;
            sections +=
                "Alias" + std::to_string(a) + "=" + (skipped ? ".skipped" : AliasText(i, a)) + "\n";
        }
        if (i % 3 == 0) {
            const std::string v = std::to_string(i);
            // Receiver 12 gets "Parms2=12;12;12;12", values that reveal which receiver a returned
            // row came from.
            sections +=
                "Parms" + std::to_string(i % 10) + "=" + v + ";" + v + ";" + v + ";" + v + "\n";
        }
        if (i % 11 == 0) sections += "BBNGSCode=x" + std::to_string(i % 100) + "\n";
    }
    // Corvane=1 makes MakerB the home manufacturer, so the receivers with i % 5 == 1 are the home
    // ones.
    return list + "[Manufacturers]\nCorvane=1\n0=MakerA\n1=MakerB\n2=MakerC\n3=MakerD\n" + sections;
}

// Every result a query gave and the bytes of every record it left.
struct Answer {
    std::vector<int> results;
    std::string bytes;
    bool operator==(const Answer& o) const { return results == o.results && bytes == o.bytes; }
};

template <class T>
void Keep(Answer& answer, int result, const T& record) {
    // Misses are kept too: their record should still hold the sentinel, so a stray write by a
    // failing query shows up as a difference.
    answer.results.push_back(result);
    answer.bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
}

struct Query {
    std::string what;
    // Called by all threads on the same object, so it must change nothing it has captured; record,
    // cursor and answer are created afresh inside each call.
    std::function<Answer()> ask;
};

// A whole walk with one cursor, up to and including its QEL_NOT_FOUND.
template <class T, class Step>
Answer Walk(Step step) {
    Answer answer;
    QelCursor cursor = nullptr;
    // A full walk takes 301 steps, 300 records and the final QEL_NOT_FOUND. The bound allows 302,
    // so a cursor that never ends stops the loop instead of hanging the test.
    for (int guard = 0; guard <= kReceivers + 1; ++guard) {
        T record = Filled<T>();
        const int result = step(&cursor, &record);
        Keep(answer, result, record);
        if (result == QEL_NOT_FOUND) break;
    }
    return answer;
}

template <class T, class Call>
Query One(std::string what, Call call) {
    return {std::move(what), [call] {
                Answer answer;
                T record = Filled<T>();
                const int result = call(&record);
                Keep(answer, result, record);
                return answer;
            }};
}

std::vector<Query> AllQueries() {
    const qeltest::Library& lib = Lib();
    std::vector<Query> q;
    // Runs past both ends of the stored ids 0 to 239, so misses are compared as well as hits. Old
    // ids end at 99.
    for (int id = -1; id < 262; ++id) {
        const short s = static_cast<short>(id);
        const std::string tag = " " + std::to_string(id);
        q.push_back(One<ReceiverEntry>(
            "by id" + tag, [&lib, s](ReceiverEntry* e) { return lib.GetReceiverEntryById(s, e); }));
        q.push_back(One<BlueBookEntry>("Blue Book" + tag, [&lib, s](BlueBookEntry* e) {
            return lib.GetBlueBookEntryById(s, e);
        }));
        q.push_back(One<ExtendedObsParms>("extended" + tag, [&lib, s](ExtendedObsParms* e) {
            return lib.GetExtendedObsParms(s, e);
        }));
        q.push_back({"aliases" + tag, [&lib, s] {
                         return Walk<AliasEntry>([&lib, s](QelCursor* c, AliasEntry* e) {
                             return lib.GetNextAliasEntry(s, c, e);
                         });
                     }});
        q.push_back(One<ReceiverEntry>("by old id" + tag, [&lib, s](ReceiverEntry* e) {
            // Odd ids ask for L2 and even ones for its absence; -1 % 2 is -1, which also counts as
            // wanting L2. Old id 2 finds receiver 6, a home receiver without L2, while old id 0
            // finds nothing, since its only home receiver, 1, has L2.
            return lib.GetReceiverEntryByOldCVRId(s, s % 2, e);
        }));
    }
    for (int i = 0; i < kReceivers; ++i) {
        // The second text drops the blank and the capital but has the same search key. Many of the
        // alias texts match nothing: alias 1 needs i % 4 of at least 2, and alias 2 needs 3.
        for (const std::string& text :
             {ReceiverName(i), "gen" + Number(i), AliasText(i, 1), AliasText(i, 2)}) {
            // The text is captured by value because the query runs long after this loop's strings
            // are gone.
            q.push_back(One<ReceiverEntry>("by name " + text, [&lib, text](ReceiverEntry* e) {
                return lib.GetReceiverEntryByName(text.c_str(), e);
            }));
            q.push_back(
                One<ReceiverEntry>("by name or alias " + text, [&lib, text](ReceiverEntry* e) {
                    return lib.GetReceiverEntryByNameOrAlias(text.c_str(), e);
                }));
        }
    }
    for (const char* name : kMakers) {
        const std::string text = name;
        q.push_back(
            One<ManufacturerEntry>("manufacturer " + text, [&lib, text](ManufacturerEntry* e) {
                return lib.GetManufacturerEntryByName(text.c_str(), e);
            }));
    }
    // Ids 0 to 3 are listed; -1, 4 and 5 are misses.
    for (short id = -1; id < 6; ++id) {
        q.push_back(One<ManufacturerEntry>(
            "manufacturer id " + std::to_string(id),
            [&lib, id](ManufacturerEntry* e) { return lib.GetManufacturerEntryById(id, e); }));
    }
    for (int include = 0; include < 2; ++include) {
        const std::string tag = include ? " with disabled" : "";
        q.push_back({"receivers" + tag, [&lib, include] {
                         return Walk<ReceiverEntry>(
                             [&lib, include](QelCursor* c, ReceiverEntry* e) {
                                 return lib.GetNextReceiverEntry(c, e, include);
                             });
                     }});
        q.push_back({"home receivers" + tag, [&lib, include] {
                         return Walk<ReceiverEntry>(
                             [&lib, include](QelCursor* c, ReceiverEntry* e) {
                                 return lib.GetNextCVRReceiverEntry(c, e, include);
                             });
                     }});
    }
    q.push_back({"manufacturers", [&lib] {
                     return Walk<ManufacturerEntry>([&lib](QelCursor* c, ManufacturerEntry* e) {
                         return lib.GetNextManufacturerEntry(c, e);
                     });
                 }});
    return q;
}

TEST(Threads, ConcurrentQueriesGiveTheSingleThreadedAnswers) {
    Catalogue catalogue(GeneratedIni());
    ASSERT_EQ(catalogue.Load(), 0);

    const std::vector<Query> queries = AllQueries();
    std::vector<Answer> reference;
    reference.reserve(queries.size());
    // Answers are stored in query order, so reference[i] belongs to queries[i] throughout. This
    // pass must finish before any thread starts.
    for (const Query& q : queries) reference.push_back(q.ask());

    // The reference must be worth comparing against: the full walk sees
    // every receiver.
    for (std::size_t i = 0; i < queries.size(); ++i) {
        // Must equal the label built in AllQueries, or the size check below is never reached. The
        // extra result is the closing QEL_NOT_FOUND. A failed ASSERT returns from the test, which
        // is why it comes before any thread exists to be joined.
        if (queries[i].what == "receivers with disabled") {
            ASSERT_EQ(reference[i].results.size(), static_cast<std::size_t>(kReceivers) + 1);
        }
    }

    // Holds the threads back until all are created, so that the early ones do not finish much of
    // their work alone.
    std::atomic<bool> go{false};
    std::atomic<long> mismatches{0};
    std::atomic<long> firstMismatch{-1};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // Each thread starts at another place, so different queries overlap.
            const std::size_t n = queries.size();
            // With 3732 queries, thread 1 starts at 466 and thread 4 at 1866; the index wraps, so
            // each thread still asks every query once per round.
            const std::size_t start = n * static_cast<std::size_t>(t) / kThreads;
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t k = 0; k < n; ++k) {
                    const std::size_t i = (start + k) % n;
                    if (!(queries[i].ask() == reference[i])) {
                        ++mismatches;
                        // Set again for each mismatch, because a failed exchange overwrites it
                        // with the index already stored. Only the first exchange finds -1 and
                        // succeeds.
                        long none = -1;
                        firstMismatch.compare_exchange_strong(none, static_cast<long>(i));
                    }
                }
            }
        });
    }
    go = true;
    // Joining comes before the counters are read and before the queries, references and catalogue
    // that the threads use go out of scope.
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(mismatches.load(), 0)
        << "first: "
        << (firstMismatch >= 0 ? queries[static_cast<std::size_t>(firstMismatch)].what : "");
}

}  // namespace
