// "qelvan rinex": the header reader on its own, and the program on real
// headers, on generated ones of every version and compression, and on every
// kind of bad input, with the sample catalogue.
#include "rinex/convincing.h"
#include "rinex/header_input.h"
#include "rinex/ordered_pool.h"
#include "rinex_fixture.h"
#include "rinex/rinex_header.h"
#include "rinex/walk.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifdef QELVAN_TEST_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qeltool::RunResult;
using qeltool::RunTool;
using qelvan::Compression;

// ---- Fixtures -----------------------------------------------------------------

using rinexfixture::Gzip;
using rinexfixture::Line;
using rinexfixture::Pad;

// Lays the line out in the fixed columns of RINEX: the receiver's number in columns 1 to 20, its
// type in 21 to 40 and its version from 41. Every header built here carries number '4711' and
// version '1.2', which the reader tests and the interrupt test expect word for word.
std::string RecLine(const std::string& type) {
    return Line(Pad("4711", 20) + Pad(type, 20) + "1.2", "REC # / TYPE / VERS");
}

// The version is set flush right in nine columns, so "3.04" gets five blanks before it and "2"
// gets eight. The count is unsigned, so a version of more than nine characters would wrap round
// instead of giving no blanks.
std::string VersionLine(const std::string& version, char kind = 'O') {
    std::string v = std::string(9 - version.size(), ' ') + version;
    // Only kind 'O' is written out as a word; any other kind leaves its single letter in column
    // 21, which is enough for the navigation and meteorological cases below to be told apart.
    return Line(Pad(v, 20) + Pad(std::string(1, kind) + (kind == 'O' ? "BSERVATION DATA" : ""), 20) + "M",
                "RINEX VERSION / TYPE");
}

// A plain observation header of the given version naming the given type.
std::string Header(const std::string& version, const std::string& type, bool compact = false) {
    std::string h;
    if (compact) {
        h += Line(Pad(version[0] == '2' ? "1.0" : "3.0", 20) + "COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE");
        h += Line("RNX2CRX ver.4.1.0", "CRINEX PROG / DATE");
    }
    h += VersionLine(version);
    h += Line("made by hand", "COMMENT");
    h += Line("SITE", "MARKER NAME");
    h += RecLine(type);
    h += Line("", "END OF HEADER");
    h += "> 2024 01 01 00 00  0.0000000  0  1\n";  // data: never read
    return h;
}

#ifdef QELVAN_TEST_LIBARCHIVE
// Makes a Unix compress stream through libarchive, as one raw entry with no archive around it. The
// output goes into a buffer sized ahead at twice the input plus 1024 bytes, so that short inputs,
// which may grow, have room too.
std::string UnixCompress(const std::string& bytes) {
    archive* a = archive_write_new();
    archive_write_add_filter_compress(a);
    archive_write_set_format_raw(a);
    std::string out(bytes.size() * 2 + 1024, '\0');
    size_t used = 0;
    archive_write_open_memory(a, &out[0], out.size(), &used);
    archive_entry* e = archive_entry_new();
    // The raw format takes a regular file only, so the entry must be given that type before its
    // header is written; it needs no path or size.
    archive_entry_set_filetype(e, AE_IFREG);
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
    // Closing flushes what the filter still holds, so used is final only after this call. The
    // buffer may be cut to that length then and not earlier, because libarchive writes into it
    // through the pointer given above.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}
#endif

// Serves a string as a byte source in deliberately small portions, so that the reader under test
// must put its lines together across reads. It keeps its own copy of the bytes, so the caller's
// string may go away.
class MemorySource : public qelvan::ByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t step = 3)
        : bytes_(std::move(bytes)), step_(step) {}
    long Read(char* buffer, std::size_t size) override {
        // The least of the space offered, the step and what is left. With 8 bytes and a step of 3
        // the reads give 3, 3, 2 and then 0, which marks the end. As n never passes what is left,
        // at_ stays within the string and the subtraction cannot wrap.
        const std::size_t n = std::min({size, step_, bytes_.size() - at_});
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    std::string bytes_;
    std::size_t step_;
    std::size_t at_ = 0;
};

qelvan::RinexHeader Parse(const std::string& bytes) {
    MemorySource source(bytes);  // a few bytes per read: lines cross reads
    return qelvan::ReadRinexHeader(source);
}

// Runs the tool and parses its standard output alone, so a warning on standard error does not
// spoil the document. The exit status is stored before parsing and so reaches the caller even when
// the output is no JSON.
json RunJson(std::vector<std::string> args, int* status = nullptr) {
    RunResult r = RunTool(args);
    if (status) *status = r.status;
    try {
        return json::parse(r.out);
    } catch (const json::exception& e) {
        // A failure that does not end the test is recorded here, since a function returning a
        // value cannot use the fatal assertions; the caller goes on with a null document.
        ADD_FAILURE() << "not one JSON document: " << e.what() << "\n" << r.out << r.err;
        return json();
    }
}

// Puts the options of the whole program and the subcommand before the caller's arguments, so
// {"--by-type", file} becomes --dir, the sample folder, --json, rinex, --by-type, file. Callers
// therefore pass only what belongs after "rinex".
std::vector<std::string> OnSample(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", qeltool::SampleFolder().string(), "--json", "rinex"});
    return args;
}

fs::path ToolData() { return qeltool::ProgramFolder() / "tool-data"; }

// ---- The header reader --------------------------------------------------------

TEST(RinexHeader, ReadsEveryVersionPlainAndCompact) {
    // The version "2" has no decimals and must come back as it was written, not as a number put
    // into a standard form.
    for (const std::string v : {"2.11", "3.05", "4.01", "2"}) {
        for (bool compact : {false, true}) {
            SCOPED_TRACE(v + (compact ? " compact" : ""));
            const qelvan::RinexHeader h = Parse(Header(v, "Model12A  x"));
            EXPECT_TRUE(h.ok) << h.error;
            EXPECT_EQ(h.version, v);
            EXPECT_EQ(h.marker, "SITE");
            EXPECT_EQ(h.number, "4711");
            EXPECT_EQ(h.type, "Model12A  x");  // inner blanks stay, trailing ones go
            EXPECT_EQ(h.firmware, "1.2");
            // Only this parse varies with compact; the one above reads a plain header on both
            // passes. Here two lines stand before the version line, and the reader must go past
            // them and still find the receiver.
            const qelvan::RinexHeader c = Parse(Header(v, "M12A", compact));
            EXPECT_TRUE(c.ok) << c.error;
            EXPECT_EQ(c.compact, compact);
        }
    }
}

TEST(RinexHeader, TakesCrlfAByteOrderMarkAndShortLines) {
    std::string crlf;
    // Each line feed becomes a carriage return and a line feed. The extra byte must be dropped
    // before the line is measured, or a full 80-column line would count as 81 and be refused as
    // too long.
    for (char c : Header("3.04", "M12A"))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const qelvan::RinexHeader a = Parse(crlf);
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.type, "M12A");

    // The three bytes are the UTF-8 byte order mark. Left in place they would push the first
    // line's label three columns to the right, so they have to go before columns are counted.
    const qelvan::RinexHeader b = Parse("\xEF\xBB\xBF" + Header("3.02", "M12A"));
    EXPECT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.version, "3.02");

    // Trailing blanks cut off every line, and a 20-character type that runs
    // into the version.
    std::string shortLines;
    // The lines are taken by value because the loop body shortens them. The last character is the
    // line feed, so the blank to remove is the one before it, and the size check keeps that index
    // from wrapping on a line that is nothing but its line feed.
    for (std::string line : {VersionLine("3.04"), Line("SITE", "MARKER NAME"),
                             Line(Pad("1", 20) + "SEPT ASTERX SB3 PROB4.14.4", "REC # / TYPE / VERS"),
                             Line("", "END OF HEADER")}) {
        while (line.size() > 1 && line[line.size() - 2] == ' ') line.erase(line.size() - 2, 1);
        shortLines += line;
    }
    // "SEPT ASTERX SB3 PROB" is exactly 20 characters and fills columns 21 to 40, so "4.14.4"
    // follows with no blank between. Only a split by column gives the two values expected; a split
    // at blanks would yield "PROB4.14.4".
    const qelvan::RinexHeader c = Parse(shortLines);
    EXPECT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.type, "SEPT ASTERX SB3 PROB");
    EXPECT_EQ(c.firmware, "4.14.4");
}

TEST(RinexHeader, NoReceiverLineIsNoError) {
    // A missing receiver line leaves the header valid and is told by hasReceiver alone, so a
    // caller must look at both flags before it uses the type. The program turns this case into the
    // status "no receiver line".
    const qelvan::RinexHeader h = Parse(VersionLine("3.04") + Line("", "END OF HEADER"));
    EXPECT_TRUE(h.ok);
    EXPECT_FALSE(h.hasReceiver);
}

// Every kind of bad header, with what its message says.
const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& BadHeaders() {
    // Each entry is a file name, the bytes and a part of the message expected. The table is built
    // once, on first use, and handed out by reference. Three tests share it: one parses the bytes,
    // one writes them under these names, and the one for many jobs draws entries by index, so a
    // new entry changes the tree it builds.
    static const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = [] {
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> c;
        const std::string good = Header("3.04", "M12A");
        // One version line and 2000 comments make 2001 lines, one past the limit. At about 160 KB
        // they stay far under 1 MB, so it is the limit on lines that is met and not the one on
        // bytes.
        std::string manyLines = VersionLine("3.04");
        for (int i = 0; i < 2000; ++i) manyLines += Line("x", "COMMENT");
        // One line with no line feed, a full megabyte of it after the version line, so that the
        // limit on bytes ends the search while the count of lines is still at two.
        std::string oneHugeLine = VersionLine("3.04") + std::string(1 << 20, 'x');
        std::string tabbed = good;
        // Replaces the 4 of the receiver number by a tab, one byte for one, so the line keeps its
        // length and every label stays in its column. The tab alone is then what the reader can
        // object to.
        tabbed.replace(tabbed.find("4711"), 1, "\t");
        c.push_back({"text.rnx", {"just some text\nand more\n", "not a RINEX file"}});
        c.push_back({"nav.rnx", {VersionLine("3.04", 'N') + Line("", "END OF HEADER"), "a navigation file"}});
        c.push_back({"met.rnx", {VersionLine("2.11", 'M') + Line("", "END OF HEADER"), "a meteorological file"}});
        c.push_back({"v1.rnx", {Header("1.0", "M12A"), "RINEX version '1.0'"}});
        // The cut falls right before the label, so the text ends in the blanks of the last line
        // and the end of the header is never seen.
        c.push_back({"cut.rnx", {good.substr(0, good.find("END OF")), "cut short"}});
        c.push_back({"lines.rnx", {manyLines, "no END OF HEADER in the first 2000 lines"}});
        c.push_back({"huge.rnx", {oneHugeLine, "no END OF HEADER in the first 1 MB"}});
        c.push_back({"tab.rnx", {tabbed, "line 4: a tab"}});
        // The length is given because the bytes hold NULs, at which a plain C string would end: 4
        // bytes of magic, 5 more, "garbage" and a line feed make 17. The literal is split after
        // \x7F because E is a hexadecimal digit and would be taken into the escape.
        c.push_back({"binary.rnx", {std::string("\x7F" "ELF\x01\x01\x00\x00\x00garbage\n", 17), "not a RINEX file (binary"}});
        c.push_back({"control.rnx", {VersionLine("3.04") + std::string("\x01\x02\n") + good, "line 2: a control byte 0x01"}});
        c.push_back({"empty.rnx", {"", "the file is empty"}});
        std::string shifted = good;
        shifted.insert(60, "    ");  // an 84-byte first line
        c.push_back({"shifted.rnx", {shifted, "line 1: 84 bytes, longer than the 80 columns of a header line, so its "
                                              "label 'RINEX VERSION / TYPE' starts in column 65, not 61"}});
        // The first line announces compact RINEX, but a comment stands where the second of its two
        // lines is due; the message names the line that was expected.
        c.push_back({"crinex.crx", {Line("3.0", "CRINEX VERS   / TYPE") + Line("x", "COMMENT"), "CRINEX PROG / DATE"}});
        return c;
    }();
    return cases;
}

TEST(RinexHeader, EveryBadHeaderHasItsOwnMessage) {
    for (const auto& [name, c] : BadHeaders()) {
        SCOPED_TRACE(name);
        const qelvan::RinexHeader h = Parse(c.first);
        EXPECT_FALSE(h.ok);
        EXPECT_NE(h.error.find(c.second), std::string::npos) << h.error;
        // The text report gives a file one line, so a message with a line break in it would split
        // that entry in two.
        EXPECT_EQ(h.error.find('\n'), std::string::npos);
    }
}

// A name counts by its last extension, or by the one before a compression suffix that is read
// here, in either case of letters. Accepted are rnx, crx, obs and two digits followed by o or d.
// Refused are one digit, a letter too many, a name with nothing before the extension, two
// compression suffixes and a suffix such as .xz, which the next test covers.
TEST(RinexFileNames, ObservationFilesOnly) {
    for (const char* yes : {"abcd0010.24o", "ABCD0010.24O", "x.24d", "X.RNX", "a.crx.gz", "a.16O.Z",
                            "a.obs", "HUBU00DEU_R_20230931500_01H_30S_MO.crx.gz", "a.24o.z", "a.rnx.bz2",
                            "A.24D.ZST"})
        EXPECT_TRUE(qelvan::IsObservationFileName(yes)) << yes;
    for (const char* no : {"abcd0010.24n", "a.txt", "rnx", ".rnx", "a.rnx.xz", "a.2o", "a.24oo", "a.gz.bz2",
                           "a.header.txt", "a.gz"})
        EXPECT_FALSE(qelvan::IsObservationFileName(no)) << no;
}

// True only when an observation file's name stands before a suffix that is not read. The outermost
// suffix decides: "a.rnx.gz.xz" counts although the gzip inside could be read. Plain names, names
// with a suffix that is read and names of other kinds of file are all false, so they never reach
// the warning about skipped files.
TEST(RinexFileNames, CompressionsNotReadAfterObservationFileNames) {
    for (const char* yes : {"A.RNX.BR", "a.crx.xz", "a.obs.zip", "a.24d.7z", "a.rnx.gz.xz", "a.24o.lz4",
                            "a.rnx.lzma"})
        EXPECT_TRUE(qelvan::HasUnreadCompression(yes)) << yes;
    for (const char* no : {"a.24o", "a.rnx.gz", "a.24o.Z", "a.24o.bz2", "a.rnx.zst", "a.txt.xz", "a.24n.xz", ".xz",
                           "rnx.zip", "a.24o.bz"})
        EXPECT_FALSE(qelvan::HasUnreadCompression(no)) << no;
}

// ---- The pool that reads files in parallel ------------------------------------

// Work finishing in any order is consumed in item order, each item once,
// for one job and for more jobs than items.
TEST(OrderedPool, ConsumesInItemOrderWhateverOrderWorkEnds) {
    for (int jobs : {1, 2, 7, 64}) {
        SCOPED_TRACE(jobs);
        constexpr std::size_t kItems = 500;
        // Counts how often each item was worked on. The pause before an item is i * 7919 % 300
        // microseconds: 119 for item 1, 238 for item 2 and 57 for item 3, so item 3 can well be
        // over before item 2 although both must be consumed in order.
        std::vector<int> done(kItems, 0);
        std::vector<std::size_t> order;
        std::mutex mutex;
        const std::size_t taken = qelvan::MapInOrder(
            kItems, jobs,
            [&](std::size_t i) {
                // Uneven work: later items often finish first.
                std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 300));
                // The work runs on several threads while the consumer reads the same counts, so
                // both sides take this lock. The pause is outside it; inside, the items would run
                // one after another and could not finish out of order.
                std::lock_guard<std::mutex> lock(mutex);
                ++done[i];
            },
            [&](std::size_t i) {
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_EQ(done[i], 1) << i;  // its work is over before it is consumed
                order.push_back(i);
                return true;
            });
        EXPECT_EQ(taken, kItems);
        ASSERT_EQ(order.size(), kItems);
        for (std::size_t i = 0; i < kItems; ++i) ASSERT_EQ(order[i], i);
        // The check in the consumer sees a count only at the moment its item is consumed. This one
        // comes after the run and would also catch an item worked on a second time later.
        EXPECT_EQ(std::count(done.begin(), done.end(), 1), static_cast<long>(kItems));
    }
    // With no items the run ends at once and reports that none was taken, though four jobs were
    // asked for.
    EXPECT_EQ(qelvan::MapInOrder(0, 4, [](std::size_t) {}, [](std::size_t) { return true; }), 0u);
    EXPECT_GE(qelvan::DefaultJobs(), 1);
}

// A consumer that stops ends the run: nothing after it is consumed, and the
// work begun past it stays within the items allowed ahead.
TEST(OrderedPool, StopsWhereTheConsumerStops) {
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        // Atomic because the work runs on several threads at once; consumed needs no such care as
        // long as the consumer is called by one thread at a time.
        std::atomic<std::size_t> begun{0};
        std::vector<std::size_t> consumed;
        const std::size_t taken = qelvan::MapInOrder(
            100000, jobs, [&](std::size_t) { ++begun; },
            [&](std::size_t i) {
                // Refusing item 10 leaves items 0 to 9 consumed. The item refused does not count,
                // so the run reports 10 and not 11.
                if (i == 10) return false;
                consumed.push_back(i);
                return true;
            });
        EXPECT_EQ(taken, 10u);
        EXPECT_EQ(consumed.size(), 10u);
        // Items 0 to 10 must have begun for item 10 to be offered, which makes 11, and each of at
        // most four jobs may have its share ahead of that. Out of 100000 items, a pool that ran on
        // regardless would go far past this bound.
        EXPECT_LE(begun.load(), 11 + 4 * qelvan::kItemsAheadPerJob);
    }
}

// What work throws on a pool thread reaches the caller, after the items
// before it were consumed.
TEST(OrderedPool, WorkThatThrowsEndsTheRunOnTheCallingThread) {
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        std::size_t consumed = 0;
        EXPECT_THROW(qelvan::MapInOrder(
                         1000, jobs,
                         [](std::size_t i) {
                             // Item 500 throws on whatever thread works on it. Items 0 to 499 come
                             // before it and must still be consumed, which gives the count of 500
                             // below, even if the exception is raised while earlier items are
                             // waiting.
                             if (i == 500) throw std::runtime_error("item 500");
                         },
                         [&](std::size_t) { return ++consumed, true; }),
                     std::runtime_error);
        EXPECT_EQ(consumed, 500u);
    }
}

// The walk called directly over a station/year/day tree: every file read
// once, before it is taken, and taken in path order; reads never further
// ahead of take than the window; take that stops and read that throws end
// the walk, whatever the jobs.
TEST(InOrderWalk, TakesInPathOrderWithinTheWindowAndStops) {
    qeltest::TempDir dir;
    std::vector<std::string> expected;
    for (int s = 0; s < 4; ++s)
        for (int y = 0; y < 2; ++y)
            for (int d = 0; d < 120; ++d)
                for (int f = 0; f <= d % 3; ++f) {
                    // Day d holds d % 3 + 1 files, that is one, two or three. The 120 days make
                    // 240 files for each station and year, and the eight pairs of station and year
                    // 1920 in all: many small folders, so the window has to reach across several
                    // of them.
                    const fs::path folder = dir.path() / ("st" + std::to_string(s)) / std::to_string(2023 + y) /
                                            std::to_string(d);
                    fs::create_directories(folder);
                    expected.push_back((folder / ("f" + std::to_string(f) + ".24o")).string());
                    std::ofstream(expected.back()) << "x";
                }
    // The order wanted is that of the whole path as text, not of the day as a number: day 10 comes
    // before day 2, and day 1 before day 10 because the slash sorts below the digits.
    std::sort(expected.begin(), expected.end());
    for (int jobs : {1, 3, 8}) {
        SCOPED_TRACE(jobs);
        // The number of files that may be read and still wait to be taken; it grows with the jobs,
        // so the bounds below are worked out anew for each number of them.
        const std::size_t window = static_cast<std::size_t>(jobs) * qelvan::kItemsAheadPerJob;
        std::mutex mutex;
        std::set<std::string> read;
        std::vector<std::string> taken;
        std::size_t mostAhead = 0;
        const std::function<void(qelvan::FileReport&)> reader = [&](qelvan::FileReport& f) {
            std::this_thread::sleep_for(std::chrono::microseconds(f.path.size() * 7919 % 50));  // uneven
            std::lock_guard<std::mutex> lock(mutex);
            // insert reports false when the path is already in the set, so a file given to two
            // jobs fails here with its name.
            EXPECT_TRUE(read.insert(f.path).second) << f.path << " read twice";
            // A path enters read before it can enter taken, so the difference is the number of
            // files read and not yet taken and cannot wrap below zero. Both sizes are looked at
            // under the one lock, or the difference could mix two moments.
            mostAhead = std::max(mostAhead, read.size() - taken.size());
        };
        // Captured by reference, so that the second walk can use the same callback with a lower
        // limit. At 1920 it does not stop the first walk, since take would have to be called once
        // more after the last file.
        std::size_t stopAt = expected.size();
        const std::function<bool(qelvan::FileReport&)> take = [&](qelvan::FileReport& f) {
            std::lock_guard<std::mutex> lock(mutex);
            // The reader adds the path at the end of its work, so finding it here proves that the
            // read was over and not merely begun.
            EXPECT_EQ(read.count(f.path), 1u) << f.path << " taken before it is read";
            EXPECT_EQ(f.root, dir.path().string());
            if (taken.size() == stopAt) return false;
            taken.push_back(f.path);
            return true;
        };
        qelvan::WalkAside aside;
        qelvan::WalkInOrder({dir.path().string()}, jobs, reader, take, &aside);
        EXPECT_TRUE(aside.unread.empty());
        EXPECT_EQ(taken, expected);
        // The one more is for the file being handed over: it is no longer ahead in the window, but
        // it is not in taken yet while another file finishes reading.
        EXPECT_LE(mostAhead, window + 1);

        // Both must be emptied before the next walk over the same tree, or the first file would be
        // reported as read twice and the limit of 100 would be passed from the start.
        read.clear();
        taken.clear();
        stopAt = 100;
        qelvan::WalkInOrder({dir.path().string()}, jobs, reader, take, &aside);
        EXPECT_EQ(taken.size(), 100u);
        // The 100 files taken and the one refused make 101, and beyond those no more than the
        // window may have been read. Without that limit a walk that stops early could have read
        // all 1920 files.
        EXPECT_LE(read.size(), 101 + window);

        const std::function<void(qelvan::FileReport&)> fails = [&](qelvan::FileReport& f) {
            // This is the 501st file in path order, so at most 500 files come before it. The count
            // below is a bound and not an exact number, as it only has to show that nothing past
            // the failed file was taken.
            if (f.path == expected[500]) throw std::runtime_error("read");
        };
        std::size_t count = 0;
        EXPECT_THROW(qelvan::WalkInOrder({dir.path().string()}, jobs, fails,
                                         [&](qelvan::FileReport&) { return ++count, true; }, &aside),
                     std::runtime_error);
        EXPECT_LE(count, 500u);
    }
}

// ---- The program ----------------------------------------------------------------

// The real headers against the IGS catalogue: each resolves as a host would.
TEST(RinexCommand, RealHeadersAgainstTheIgsCatalogue) {
    const fs::path rinex = ToolData() / "rinex";
    // Named files are read whatever their name; a folder would be searched
    // for observation file names, which these are not.
    const RunResult r = RunTool({"--dir", (ToolData() / "igs-catalogue").string(), "rinex", rinex.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no RINEX observation files"), std::string::npos) << r.err;

    std::vector<std::string> args = {"--dir", (ToolData() / "igs-catalogue").string(), "--json", "rinex",
                                     "--igs", (ToolData() / "igs" / "rcvr_ant.tab").string()};
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(rinex)) files.push_back(e.path().string());
    // A directory is listed in no set order; sorting makes the arguments the same on every system.
    // The results are then looked up by marker, so nothing below depends on which file came first.
    std::sort(files.begin(), files.end());
    args.insert(args.end(), files.begin(), files.end());
    int status = -1;
    const json all = RunJson(args, &status);
    // Four of the five resolve, and the one that does not is enough for status 1.
    EXPECT_EQ(status, 1);
    std::map<std::string, json> byMarker;
    for (const json& f : all["files"]) byMarker[f["marker"]] = f;

    // A null name stands for a type that is not found, which must bring suggestions and no match.
    // The flag standard tells whether the type is spelt just as in the IGS table: "Trimble NetR9"
    // finds its receiver by name, yet is not standard because its letters differ in case.
    struct Expect { const char* marker; const char* status; const char* version; const char* type; const char* name; bool standard; };
    for (const Expect& e : {Expect{"SPTU", "found", "3.00", "Trimble NetR9", "TRIMBLE NETR9", false},
                            Expect{"HUBU", "found", "3.04", "SEPT POLARX5", "SEPT POLARX5", true},
                            Expect{"KOSG", "found", "2", "ROGUE SNR-8", "ROGUE SNR-8", true},
                            Expect{"CIBG", "found", "3.02", "LEICA GR10", "LEICA GR10", true},
                            Expect{"Google GnssLogger", "not found", "3.03", "GnssLogger", nullptr, false}}) {
        SCOPED_TRACE(e.marker);
        const json& f = byMarker[e.marker];
        EXPECT_EQ(f["status"], e.status);
        EXPECT_EQ(f["rinex_version"], e.version);
        EXPECT_EQ(f["receiver"]["type"], e.type);
        EXPECT_EQ(f["standard"], e.standard);
        if (e.name) {
            EXPECT_EQ(f["match"]["name"], e.name);
            EXPECT_EQ(f["match"]["via"], "name");
            EXPECT_FALSE(f.contains("suggestions"));
        } else {
            EXPECT_EQ(f["suggestions"].size(), 3u);
            EXPECT_FALSE(f.contains("match"));
        }
    }
    EXPECT_EQ(byMarker["SPTU"]["receiver"]["number"], "5239K52833");
    EXPECT_EQ(byMarker["SPTU"]["receiver"]["version"], "4.85");
    EXPECT_EQ(all["summary"], json::parse(R"({"files":5,"found":4,"disabled":0,"not_found":1,"errors":0})"));
}

// Every test gets a fixture of its own and with it a folder of its own, so file names can be used
// again from test to test. Put returns the full path, ready to be passed as an argument, and takes
// names with folders in them such as "deep/er/X.RNX".
class RinexFiles : public ::testing::Test {
protected:
    std::string Put(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes).string(); }
    qeltest::TempDir dir_;
};

// Found by name and by alias, disabled, not found, no receiver line: JSON
// fields and exit status.
TEST_F(RinexFiles, ResolvesAsTheLibraryDoesWithFieldsAndStatus) {
    const std::string byName = Put("a.rnx", Header("3.04", "model 12a"));
    const std::string byAlias = Put("b.rnx", Header("3.04", "Model 12 A L2"));
    const std::string disabled = Put("c.rnx", Header("3.04", "Model20B"));
    const std::string missing = Put("d.rnx", Header("3.04", "Model12Z"));
    const std::string none = Put("e.rnx", VersionLine("2.11") + Line("", "END OF HEADER"));
    int status = -1;
    json doc = RunJson(OnSample({byName, byAlias}), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(doc["files"][0]["match"], json::parse(R"({"id":10,"name":"Model12A","via":"name","alias":null})"));
    EXPECT_EQ(doc["files"][1]["match"], json::parse(R"({"id":10,"name":"Model12A","via":"alias","alias":"Model 12 A L2"})"));
    // The field appears only when a table is given with --igs, which is not so here; leaving it
    // out keeps "not standard" apart from "not checked".
    EXPECT_FALSE(doc["files"][0].contains("standard"));
    EXPECT_FALSE(doc["files"][0].contains("error"));

    doc = RunJson(OnSample({disabled, missing, none}), &status);
    // A disabled receiver was matched and still shows its id, but like a type that is not found it
    // makes the status 1; only files that are all found give 0.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(doc["files"][0]["status"], "disabled");
    EXPECT_EQ(doc["files"][0]["match"]["id"], 13);
    EXPECT_EQ(doc["files"][1]["status"], "not found");
    EXPECT_EQ(doc["files"][1]["suggestions"][0], json::parse(R"({"id":10,"name":"Model12A"})"));
    EXPECT_EQ(doc["files"][1]["suggestions"].size(), 3u);
    EXPECT_EQ(doc["files"][2]["status"], "no receiver line");
    EXPECT_TRUE(doc["files"][2]["receiver"].is_null());
    // The file without a receiver line is counted under not_found, beside the missing type. That
    // makes two, though the status texts of the two files differ.
    EXPECT_EQ(doc["summary"], json::parse(R"({"files":3,"found":0,"disabled":1,"not_found":2,"errors":0})"));
}

// ---- The convincing rule -------------------------------------------------------

// A catalogue for the rule, with the library's lookup as a plain key match.
struct RuleCatalogue {
    std::vector<qelvan::KnownReceiver> receivers;
    // Gives an index into receivers, so it fits only the vector it was built over. Case, blanks
    // and tabs are ignored, but '-' and '_' are kept: "trimble netr9" is found here while
    // "TRIMBLE_NETR9" is not, and the latter is left to the looser comparison of the rule under
    // test.
    std::optional<std::size_t> Lookup(const std::string& text) const {
        auto key = [](std::string t) {
            std::string k;
            for (char c : t)
                if (c != ' ' && c != '\t') k += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return k;
        };
        // Receivers are tried in catalogue order, each by its name and then by its aliases, and
        // the first match wins, so an earlier receiver's alias goes before a later receiver's
        // name.
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            if (key(receivers[i].name) == key(text)) return i;
            for (const std::string& a : receivers[i].aliases)
                if (key(a) == key(text)) return i;
        }
        return std::nullopt;
    }
};

TEST(ConvincingRule, SpellingsBothWays) {
    const RuleCatalogue catalogue{{{"TRIMBLE NETR9", {}, {}},
                                   {"TRIMBLE NETR5", {}, {}},
                                   {"JAVAD TRE_3 DELTA", {}, {}},
                                   {"RNG SMAXGEO", {}, {}},
                                   {"LEICA GS18", {"LEICA GS18 T"}, {}},
                                   {"SEPT POLARX5", {}, {}},
                                   {"ACME X-1", {}, {}},
                                   {"ACME X_1", {}, {}},
                                   {"MAKER RX 2", {}, {}}}};
    // Holds the catalogue by reference, so the catalogue must outlive the lookup; the second half
    // builds a lookup of its own over the changed copy.
    const qelvan::LibraryLookup lookup = [&](const std::string& t) { return catalogue.Lookup(t); };
    struct Case {
        const char* type;
        const char* receiver;  // null: not convincing
    };
    // The matches show three steps: separators and case are ignored, one version at the end may be
    // dropped, and the library's lookup is asked about the rest. "LEICA GS18 T 1.0" loses "1.0"
    // and is then found by an alias. The others show that a part of a name, a longer name or
    // another last word is never enough, nor is a spelling shared by two receivers.
    const Case cases[] = {Case{"TRIMBLE_NETR9", "TRIMBLE NETR9"},
                          Case{"Trimble-NetR9", "TRIMBLE NETR9"},
                          Case{"trimble netr9", "TRIMBLE NETR9"},
                          Case{"TRIMBLE NETR9 5.45", "TRIMBLE NETR9"},
                          Case{"TRIMBLE NETR9   v3.0.6.4  ", "TRIMBLE NETR9"},
                          Case{"Trimble_NetR9 V5", "TRIMBLE NETR9"},
                          Case{"JAVAD-TRE-3-DELTA", "JAVAD TRE_3 DELTA"},
                          Case{"LEICA_GS18_T", "LEICA GS18"},      // by an alias
                          Case{"LEICA GS18 T 1.0", "LEICA GS18"},  // the rest found by an alias
                          Case{"MAKER RX 2", "MAKER RX 2"},        // a version-like last word that is the name's
                          Case{"GnssLogger", nullptr},
                          Case{"R8 Model 3", nullptr},
                          Case{"LEICA GS18 I", nullptr},
                          Case{"SEPTENTRIO POLARX5", nullptr},
                          Case{"TRIMBLE NETR", nullptr},
                          Case{"TRIMBLE NETR9X", nullptr},
                          Case{"TRIMBLE NETR9 5.45b", nullptr},  // not a version
                          Case{"TRIMBLE NETR9 v", nullptr},
                          Case{"TRIMBLE NETR9 ..", nullptr},
                          Case{"5.45", nullptr},
                          Case{"ACME X1", nullptr},   // two receivers match loosely
                          Case{"ACME X1 2.0", nullptr},
                          Case{"", nullptr},
                          Case{"   ", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.type + "'");
        const std::optional<std::size_t> match = qelvan::ConvincingMatch(c.type, catalogue.receivers, lookup);
        if (c.receiver == nullptr) {
            // The text after the arrows is worked out only when the expectation fails, that is
            // when match holds an index, so an empty match is not dereferenced.
            EXPECT_FALSE(match) << catalogue.receivers[*match].name;
        } else {
            ASSERT_TRUE(match);
            EXPECT_EQ(catalogue.receivers[*match].name, c.receiver);
        }
    }

    // With their listed manufacturers, a type whose first word is one names
    // that maker's receiver spelt so after its own first word, and nothing
    // else turns convincing.
    RuleCatalogue makers = catalogue;
    // RNG SMAXGEO is left out on purpose of this list and keeps an empty manufacturer; that is why
    // the loop below asks count first, as at would throw for it. One manufacturer is written
    // "Acme" beside "ACME", so the case of that name varies too.
    const std::map<std::string, std::string> makerOf = {
        {"TRIMBLE NETR9", "TRIMBLE"}, {"TRIMBLE NETR5", "TRIMBLE"}, {"JAVAD TRE_3 DELTA", "JAVAD"},
        {"LEICA GS18", "LEICA"},      {"SEPT POLARX5", "SEPTENTRIO"}, {"ACME X-1", "ACME"},
        {"ACME X_1", "Acme"},         {"MAKER RX 2", "MAKER"}};
    for (qelvan::KnownReceiver& k : makers.receivers)
        if (makerOf.count(k.name)) k.manufacturer = makerOf.at(k.name);
    // Two receivers whose names begin with TPS while their manufacturer is TOPCON. Their names
    // differ by the final A only, so "TOPCON NET-G3" has to settle on the first and "topcon net
    // g3a" on the second.
    makers.receivers.push_back({"TPS NETG3", {}, "TOPCON"});
    makers.receivers.push_back({"TPS NET-G3A", {}, "TOPCON"});
    const qelvan::LibraryLookup makerLookup = [&](const std::string& t) { return makers.Lookup(t); };
    // What the manufacturer's name adds. In "Septentrio PolarX-5 5.3.2" the first word is a listed
    // manufacturer, the version goes, and "PolarX-5" equals "POLARX5" once separators and case are
    // ignored, so the match is SEPT POLARX5. With another maker in front, as in "TRIMBLE POLARX5",
    // the same model word matches nothing.
    const std::map<std::string, const char*> withMakers = {
        {"SEPTENTRIO POLARX5", "SEPT POLARX5"},
        {"septentrio polarx5", "SEPT POLARX5"},
        {"Septentrio PolarX-5 5.3.2", "SEPT POLARX5"},
        {"TOPCON NET-G3", "TPS NETG3"},
        {"topcon net g3a", "TPS NET-G3A"},
        {"SEPTENTRIO POLARX", nullptr},
        {"SEPTENTRIO POLARX5X", nullptr},
        {"SEPTENTRIO", nullptr},
        {"SEPTENTRIO  ", nullptr},
        {"SEPT-X POLARX5", nullptr},      // the first word is no manufacturer
        {"TRIMBLE POLARX5", nullptr},     // another maker's receiver
        {"TOPCON POLARX5", nullptr},
        {"SEPTENTRIO NETR9", nullptr},
        {"ACME 1", nullptr},              // "X-1" and "X_1" after their first word
        {"TRIMBLE NETR9 5.45b", nullptr},
        {"TOPCON TPS NETG3", nullptr},
    };
    // All the earlier cases run again, so a manufacturer that made one of them turn convincing
    // would be seen. The pointers added from withMakers point into its keys, so that map must stay
    // unchanged while all is in use.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const auto& [type, receiver] : withMakers) all.push_back({type.c_str(), receiver});
    for (const Case& c : all) {
        const auto w = withMakers.find(c.type);
        // An entry of withMakers overrides the earlier expectation. "SEPTENTRIO POLARX5" stands in
        // both tables, with no match in the first and SEPT POLARX5 here, and the second one counts
        // for both of its entries.
        const char* want = w != withMakers.end() ? w->second : c.receiver;
        SCOPED_TRACE(std::string("with makers: '") + c.type + "'");
        const std::optional<std::size_t> match = qelvan::ConvincingMatch(c.type, makers.receivers, makerLookup);
        if (want == nullptr) {
            EXPECT_FALSE(match) << makers.receivers[*match].name;
        } else {
            ASSERT_TRUE(match);
            EXPECT_EQ(makers.receivers[*match].name, want);
        }
    }

    // A version is digits and dots, with a v allowed in front, and needs at least one digit: "v"
    // alone fails here and ".." fails among the cases above. One letter after the digits also
    // rules it out.
    EXPECT_TRUE(qelvan::IsVersionToken("v3.0.6.4"));
    EXPECT_TRUE(qelvan::IsVersionToken("3"));
    EXPECT_FALSE(qelvan::IsVersionToken("v"));
    EXPECT_FALSE(qelvan::IsVersionToken("3.0a"));
    EXPECT_EQ(qelvan::LooseKey("Trimble-Net R9_x"), "trimblenetr9x");
}

// The advice the text gives for another spelling, added to the catalogue,
// makes the file resolve; two spellings of one receiver share one block.
TEST_F(RinexFiles, TheProposedLinesMakeTheTypeResolve) {
    const std::string file = Put("x.rnx", Header("3.04", "Model_12-A"));
    const std::string other = Put("y.rnx", Header("3.04", "Model12A 2.1"));
    // The first file is named twice and counts twice, which gives "(2 files)" for its type and 3
    // files in the summary.
    const RunResult r = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", file, other, file});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("'Model_12-A' (2 files): another spelling of 10 'Model12A': add it as an alias of "
                         "'Model12A'\n"),
              std::string::npos)
        << r.out;
    // The section has AliasN=2, with aliases numbered from 0, so the next free numbers are 2 and 3
    // and the new count is 4. The count has to be raised together with the added lines.
    EXPECT_NE(r.out.find("      [Model12A]\n      AliasN=4\n      Alias2=Model_12-A\n      Alias3=Model12A 2.1\n"),
              std::string::npos)
        << r.out;
    // The first and the last place of the section's heading are the same, so both spellings went
    // into one block.
    EXPECT_EQ(r.out.find("[Model12A]"), r.out.rfind("[Model12A]")) << r.out;
    EXPECT_NE(r.out.find("3 files: 0 found, 0 disabled, 3 not found, 0 errors"), std::string::npos);

    std::ifstream in(qeltool::SampleFolder() / "receiver.ini", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string section = "[Model12A]\n";
    const std::size_t s = ini.find(section);
    // Searched from the section's heading on, since another receiver may have the same count. If
    // the heading were missing, s would be npos and this search would fail too, which the
    // assertion after it catches.
    const std::size_t n = ini.find("AliasN=2\n", s);
    ASSERT_NE(n, std::string::npos);
    // "AliasN=2\n" is nine characters long. The advised lines take its place as they stand, ahead
    // of the section's old aliases, so the test also shows that aliases need not be listed in the
    // order of their numbers.
    ini.replace(n, 9, "AliasN=4\nAlias2=Model_12-A\nAlias3=Model12A 2.1\n");
    qeltest::TempDir mended;
    mended.Write("receiver.ini", ini);
    int status = -1;
    const json doc = RunJson({"--dir", mended.path().string(), "--json", "rinex", file, other}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(doc["files"][0]["match"]["alias"], "Model_12-A");
    EXPECT_EQ(doc["files"][1]["match"]["alias"], "Model12A 2.1");
}

// A type that spells a receiver by its listed manufacturer's own name is
// advised as that receiver's alias, not as a new receiver.
TEST_F(RinexFiles, TheManufacturersNameSpellsItsReceiver) {
    qeltest::TempDir catalogue;
    catalogue.Write("receiver.ini", "[Manufacturers]\n0=Unknown\n1=SEPTENTRIO\n\n[Receivers]\n0=SEPT POLARX5\n\n"
                                    "[SEPT POLARX5]\nRxId=1\nManufacturer=SEPTENTRIO\n");
    const std::string file = Put("a.rnx", Header("3.04", "septentrio polarx5"));
    int status = -1;
    const json doc = RunJson({"--dir", catalogue.path().string(), "--json", "rinex", file}, &status);
    // Advice changes nothing about the result: the type is still not found, so the status stays 1
    // until the alias is in the catalogue.
    EXPECT_EQ(status, 1);
    ASSERT_EQ(doc["advice"].size(), 1u) << doc.dump(1);
    EXPECT_EQ(doc["advice"][0]["advice"], json::parse(R"({"action":"alias","receiver":{"id":1,"name":"SEPT POLARX5"}})"));
}

// A type that is not surely a spelling of one receiver is never offered as
// an alias: the nearest names, and a new receiver to add; a blank type gets
// no nearest names. Each type's advice comes once, after the file lines.
TEST_F(RinexFiles, AnythingElseIsAdvisedAsANewReceiver) {
    const std::string near = Put("a.rnx", Header("3.04", "Model12AQ"));
    const std::string maker = Put("b.rnx", Header("3.04", "MakerB Z9"));
    const std::string blank = Put("c.rnx", Header("3.04", ""));
    const RunResult r = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", near, maker, blank, near});
    EXPECT_EQ(r.status, 1);
    const std::size_t advice = r.out.find("advice for the 3 types not found:\n");
    ASSERT_NE(advice, std::string::npos) << r.out;
    // rfind gives the last line written for a file, as this file is also the last one named; the
    // advice has to start after it and not between the file lines.
    EXPECT_GT(advice, r.out.rfind(near + ": ")) << r.out;
    EXPECT_NE(r.out.find("  'Model12AQ' (2 files): no receiver of the catalogue is surely this one (nearest: 10 "
                         "'Model12A'"),
              std::string::npos)
        << r.out;
#ifdef _WIN32
    EXPECT_NE(r.out.find("add \"MakerB Z9\"", advice), std::string::npos) << r.out;
#else
    // The maker's type has a blank in it and must be quoted to be one argument in a shell: single
    // quotes here, double quotes on Windows. "Model12AQ" needs none and is expected bare.
    EXPECT_NE(r.out.find("add 'MakerB Z9'", advice), std::string::npos) << r.out;
#endif
    // MakerB is listed in the catalogue, so its receiver can be added straight away with that
    // manufacturer, and no command to add the maker comes first.
    EXPECT_NE(r.out.find(" --manufacturer MakerB\n", advice), std::string::npos) << r.out;
    // A maker that is not listed is added first, under the type's first word.
    const std::size_t makerFirst =
        r.out.find("add its maker (here the type's first word), then it as a new receiver:\n      qelvan --dir ", advice);
    // The order counts, since the receiver's command names a manufacturer that the first command
    // has yet to add.
    EXPECT_LT(makerFirst, r.out.find(" maker add Model12AQ\n      qelvan --dir ", advice)) << r.out;
    EXPECT_NE(r.out.find(" --manufacturer Model12AQ\n", advice), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("MAKER"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  '' (1 file): the type is blank, so no name or alias can match it\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Alias"), std::string::npos) << r.out;
    // Two files have this type, and its advice still stands in the report only once.
    EXPECT_EQ(r.out.find("'Model12AQ' (2 files)"), r.out.rfind("'Model12AQ' (2 files)")) << r.out;

    int status = -1;
    const json doc = RunJson(OnSample({near, blank}), &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(doc["files"][1]["suggestions"].empty());
    ASSERT_EQ(doc["advice"].size(), 2u);
    EXPECT_EQ(doc["advice"][0]["type"], "Model12AQ");
    EXPECT_EQ(doc["advice"][0]["advice"]["action"], "add");
    EXPECT_NE(doc["advice"][0]["advice"]["command"].get<std::string>().find(" add Model12AQ --manufacturer Model12AQ"),
              std::string::npos);
    EXPECT_NE(doc["advice"][0]["advice"]["maker_command"].get<std::string>().find(" maker add Model12AQ"),
              std::string::npos);
    // A blank type cannot become a receiver's name, so there is no command to offer, but the type
    // keeps its place in the list with a null.
    EXPECT_TRUE(doc["advice"][1]["advice"].is_null());
}

// The report names the catalogue it used; by type, one row per distinct type.
TEST_F(RinexFiles, NamesTheCatalogueAndReportsByType) {
    const std::string a = Put("a.rnx", Header("3.04", "model 12a"));
    const std::string b = Put("b.rnx", Header("2.11", "Model12A"));
    const std::string c = Put("c.rnx", Header("3.04", "Model_12-A"));
    const std::string d = Put("d.rnx", "not a header\n");
    const std::string file = (qeltool::SampleFolder() / "receiver.ini").string();
    const RunResult text = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", a});
    EXPECT_EQ(text.status, 0);
    // The catalogue's line comes before any file's, so a reader of the report sees at once which
    // catalogue the results rest on.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "catalogue: " + file + " (20 receivers)");

    int status = -1;
    json doc = RunJson(OnSample({a}), &status);
    EXPECT_EQ(doc["catalogue"], json({{"path", file}, {"receivers", 20}}));

    doc = RunJson(OnSample({"--by-type", a, b, c, d}), &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(doc["catalogue"]["receivers"], 20);
    // Types are told apart as they are spelt: "model 12a", "Model12A" and "Model_12-A" are three
    // rows, though the first two find the same receiver. The file that is no header has no type,
    // so it goes to untyped_files and to the errors.
    ASSERT_EQ(doc["types"].size(), 3u);
    EXPECT_EQ(doc["types"][0], json::parse(R"({"type":"model 12a","status":"found","files":1,"markers":["SITE"],
        "match":{"id":10,"name":"Model12A","via":"name","alias":null}})"));
    EXPECT_EQ(doc["types"][2]["status"], "not found");
    EXPECT_TRUE(doc["types"][2]["match"].is_null());
    EXPECT_EQ(doc["types"][2]["advice"], json::parse(R"({"action":"alias","receiver":{"id":10,"name":"Model12A"}})"));
    EXPECT_EQ(doc["untyped_files"].size(), 1u);
    EXPECT_EQ(doc["summary"], json::parse(R"({"files":4,"found":2,"disabled":0,"not_found":1,"errors":1,"types":3})"));

    // The first file is named twice: its row counts two files but gives the marker SITE once. The
    // widths of the columns are checked as well, as the text expected holds the blanks between
    // them.
    const RunResult rows = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", "--by-type", a, b, a, c});
    EXPECT_NE(rows.out.find("\nTYPE        STATUS     RECEIVER     FILES  MARKERS\n"
                            "model 12a   found      10 Model12A  2      SITE\n"),
              std::string::npos)
        << rows.out;
    EXPECT_EQ(rows.out.find(a + ":"), std::string::npos) << rows.out;
}

// Opened in binary, so no line ending is changed on the way and the comparisons below are byte for
// byte.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One edit for the whole run: each convincing type once (spellings with one
// key once), merged per receiver; nothing else of the file changes; then
// the files resolve. A dry run shows the diff and writes nothing; a
// catalogue that may not be written loses nothing.
TEST_F(RinexFiles, AddAliasesMakesOneEditThenReportsTheFilesAsTheyResolve) {
    qeltest::TempDir site;
    const fs::path catalogue = site.path() / "receiver.ini";
    // A copy, because this test edits the catalogue and the sample folder serves the other tests
    // too.
    fs::copy_file(qeltool::SampleFolder() / "receiver.ini", catalogue);
    const std::string original = ReadBytes(catalogue);
    // Three of the five are convincing spellings of Model12A. The first two differ in case only
    // and need one alias, spelt as in the first; the third needs another. "Model12AQ" is not
    // convincing and "M12A" resolves already, so exactly two aliases are to be added.
    const std::vector<std::string> files = {
        Put("a.rnx", Header("3.04", "Model_12-A")), Put("b.rnx", Header("3.04", "MODEL_12-A")),
        Put("c.rnx", Header("3.04", "Model12A 2.1")), Put("d.rnx", Header("3.04", "Model12AQ")),
        Put("e.rnx", Header("3.04", "M12A"))};
    auto run = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"--dir", site.path().string(), "rinex"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), files.begin(), files.end());
        return RunTool(args);
    };

    // Nothing was written, so the files are judged against the catalogue as it stands and the
    // status is 1, even though the aliases shown would resolve most of them.
    const RunResult dry = run({"--add-aliases", "--dry-run"});
    EXPECT_EQ(dry.status, 1) << dry.err;
    EXPECT_NE(dry.out.find("\n-AliasN=2\n+AliasN=4\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("\n+Alias2=Model_12-A\n+Alias3=Model12A 2.1\n"), std::string::npos) << dry.out;
    EXPECT_EQ(ReadBytes(catalogue), original);

    fs::permissions(catalogue, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const RunResult refused = run({"--add-aliases"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(refused.err.empty());
    // The edit fails, yet the report is still given, with the results from before it: only "M12A"
    // is found. The status 2 speaks for the failed edit.
    EXPECT_NE(refused.out.find("5 files: 1 found, 0 disabled, 4 not found, 0 errors"), std::string::npos)
        << refused.out;
    EXPECT_EQ(ReadBytes(catalogue), original);
    // The owner's write permission comes back here because the next run has to change the file.
    fs::permissions(catalogue, fs::perms::owner_write, fs::perm_options::add);

    int status = -1;
    std::vector<std::string> args = {"--dir", site.path().string(), "--json", "rinex", "--add-aliases"};
    args.insert(args.end(), files.begin(), files.end());
    const json doc = RunJson(args, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(doc["edit"]["status"], "changed");
    // Two changes for three files, as the first two share one alias.
    EXPECT_EQ(doc["edit"]["changes"].size(), 2u);
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(doc["files"][i]["status"], "found") << i;
        EXPECT_EQ(doc["files"][i]["match"]["id"], 10) << i;
    }
    EXPECT_EQ(doc["files"][3]["status"], "not found");
    EXPECT_EQ(doc["summary"]["found"], 4);
    std::string expected = original;
    const std::size_t count = expected.find("AliasN=2\n", expected.find("[Model12A]\n"));
    expected.replace(count, 9, "AliasN=4\n");
    // The section ends at the first empty line after its heading. Adding 1 steps over the line
    // feed of the last entry, so the new aliases go in before the empty line. The tool thus raises
    // the count in place and adds the aliases at the end of the section, unlike the block put in
    // by hand further up.
    const std::size_t end = expected.find("\n\n", expected.find("[Model12A]\n")) + 1;
    expected.insert(end, "Alias2=Model_12-A\nAlias3=Model12A 2.1\n");
    EXPECT_EQ(ReadBytes(catalogue), expected);

    // Again: nothing left to add, and the file stays as it is.
    const RunResult again = run({"--add-aliases"});
    // Still 1, because "Model12AQ" remains without a receiver; the last run leaves that file out
    // and gets 0.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("no alias to add"), std::string::npos) << again.out;
    EXPECT_EQ(ReadBytes(catalogue), expected);
    EXPECT_EQ(RunTool({"--dir", site.path().string(), "rinex", files[0], files[1], files[2], files[4]}).status, 0);
}

// Every kind of bad input is an error of its own file; the good file beside
// them is still reported.
TEST_F(RinexFiles, BadFilesAreErrorsOfTheirOwn) {
    // args and expected run side by side, one message for each bad file, so every push to one
    // needs its push to the other. The good file comes last and has no message, which is why the
    // loop below ends one short.
    std::vector<std::string> args;
    std::vector<std::string> expected;
    for (const auto& [name, c] : BadHeaders()) {
        args.push_back(Put(name, c.first));
        expected.push_back(c.second);
    }
    const std::string gz = Gzip(Header("3.04", "M12A"));
    // The first 12 bytes stay, so the file is still recognised as gzip, the next 40 are
    // overwritten, and the rest goes on from byte 52. The length does not change, so the fault is
    // corrupt data and not a file cut short.
    args.push_back(Put("corrupt.rnx.gz", gz.substr(0, 12) + std::string(40, '\x55') + gz.substr(52)));
    expected.push_back("gzip data is corrupt");
    args.push_back(Put("truncated.rnx.gz", gz.substr(0, gz.size() / 2)));
    expected.push_back("gzip data is truncated");
    const std::string cut = Header("3.04", "M12A");
    // The first member is whole but holds just 100 bytes of the header, which ends inside the
    // second line. The reader therefore has to go on past the member and meets the stray bytes
    // there.
    args.push_back(Put("trailing.rnx.gz", Gzip(cut.substr(0, 100)) + "not gzip"));
    expected.push_back("followed by bytes that are not gzip data");
    args.push_back(Put("corrupt.rnx.Z", std::string("\x1F\x9D\x90garbage", 10)));
    expected.push_back(qelvan::CanRead(qelvan::Compression::kUnixCompress) ? "corrupt or truncated" : "cannot read");
    args.push_back((dir_.path() / "missing.rnx").string());
    expected.push_back("no such file or folder");
#ifndef _WIN32
    const fs::path fifo = dir_.path() / "fifo.rnx";  // would block a reader that opened it
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    args.push_back(fifo.string());
    expected.push_back("not a regular file");
#endif
    args.push_back(Put("good.rnx", Header("3.04", "M12A")));

    int status = -1;
    const json doc = RunJson(OnSample(args), &status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(doc["files"].size(), args.size());
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        SCOPED_TRACE(args[i]);
        EXPECT_EQ(doc["files"][i]["status"], "error");
        EXPECT_NE(doc["files"][i]["error"].get<std::string>().find(expected[i]), std::string::npos)
            << doc["files"][i]["error"];
        // In some of these files the version line is good, but a file in error reports no version
        // at all instead of a half-read header.
        EXPECT_TRUE(doc["files"][i]["rinex_version"].is_null());
    }
    EXPECT_EQ(doc["files"].back()["status"], "found");
    EXPECT_EQ(doc["summary"]["errors"], args.size() - 1);

    // Nothing readable at all: status 2.
    const RunResult r = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", args[0], args[1]});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("2 files: 0 found, 0 disabled, 0 not found, 2 errors"), std::string::npos) << r.out;
}

TEST_F(RinexFiles, ReadsGzipEverywhereAndUnixCompressWhereBuiltIn) {
    const std::string gz = Put("a.24o.gz", Gzip(Header("2.11", "M12A")));
    const std::string crxGz = Put("b.crx.gz", Gzip(Header("3.04", "M12B", true)));
    // The name tells nothing, neither of an observation file nor of gzip. A file named on the
    // command line is read all the same, and its form is known by its bytes.
    const std::string named = Put("gzip-named-anything.txt", Gzip(Header("4.01", "Model 40 A")));
    int status = -1;
    json doc = RunJson(OnSample({gz, crxGz, named}), &status);
    EXPECT_EQ(status, 0);
    for (const json& f : doc["files"]) EXPECT_EQ(f["status"], "found") << f.dump();

    // The two bytes that mark a compress file. When nothing here can write that form they are all
    // the file holds, which is enough for the tool to recognise it and say that it cannot read it.
    std::string z = "\x1F\x9D";
#ifdef QELVAN_TEST_LIBARCHIVE
    z = UnixCompress(Header("3.04", "M12A"));
#else
    std::string error;
    if (qelvan::CanWrite(Compression::kUnixCompress)) {
        ASSERT_TRUE(qelvan::Compress(Header("3.04", "M12A"), {Compression::kUnixCompress, -1}, &z, &error)) << error;
    }
#endif
    const std::string compressed = Put("c.16o.Z", z);
    const std::string truncated = Put("d.16o.Z", z.substr(0, z.size() / 2));
    doc = RunJson(OnSample({compressed, truncated}), &status);
    if (qelvan::CanRead(qelvan::Compression::kUnixCompress)) {
        EXPECT_EQ(status, 1) << doc.dump();
        EXPECT_EQ(doc["files"][0]["match"]["name"], "Model12A");
        EXPECT_EQ(doc["files"][1]["status"], "error");
        // A cut inside a code is one; after one, the header is cut short.
        const std::string why = doc["files"][1]["error"];
        EXPECT_TRUE(why.find("cut short") != std::string::npos || why.find("ends inside a code") != std::string::npos)
            << why;
    } else {
        // Both files are in a form this build cannot read, so nothing was readable and the status
        // is 2 instead of 1.
        EXPECT_EQ(status, 2);
        EXPECT_NE(doc["files"][0]["error"].get<std::string>().find("cannot read"), std::string::npos);
    }
}

// The files compress itself wrote (shipped) report as their plain headers.
TEST_F(RinexFiles, ReadsTheFilesCompressWrote) {
    for (const auto& entry : fs::directory_iterator(ToolData() / "compress")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // ".header.txt" has 11 characters, so the name is cut right after it, which drops whatever
        // compress added and gives the name of the plain header to compare with.
        const fs::path plain = ToolData() / "rinex" / name.substr(0, name.find(".header.txt") + 11);
        json expected = RunJson(OnSample({plain.string()}))["files"][0];
        json got = RunJson(OnSample({entry.path().string()}))["files"][0];
        if (!qelvan::CanRead(Compression::kUnixCompress)) {
            EXPECT_EQ(got["status"], "error");
            continue;
        }
        ASSERT_NE(expected["status"], "error") << expected.dump();
        // The path is the one field that must differ; with it gone, all the rest has to be equal.
        expected.erase("path");
        got.erase("path");
        EXPECT_EQ(got, expected);
    }
}

// A file of several gzip members, as "gzip -c a >> f.gz" makes, reads as
// gzip -d reads it: the header may run across members, empty ones too, and
// across many reads of the file.
TEST_F(RinexFiles, ReadsEveryGzipMember) {
    const std::string h = Header("3.04", "M12A");
    // Byte 150 lies inside the second line, so that line begins in one member and ends in another,
    // with an empty member between them. A reader that took an empty member for the end would
    // report the header as cut short.
    const std::string split = Put("split.rnx.gz", Gzip(h.substr(0, 150)) + Gzip("") + Gzip(h.substr(150)));
    std::string perLine = Gzip(VersionLine("3.04"));
    // Small members compress badly, which is wanted here: 400 of them make the file larger than a
    // single read. The receiver line comes after them all, so it is found only if every member is
    // read. The lines stay well under the limit of 2000.
    for (int i = 0; i < 400; ++i) perLine += Gzip(Line("comment " + std::to_string(i), "COMMENT"));
    perLine += Gzip(RecLine("Model 40 A") + Line("", "END OF HEADER"));
    ASSERT_GT(perLine.size(), 16384u);  // more than one read of the file
    const std::string lines = Put("lines.rnx.gz", perLine);
    int status = -1;
    const json doc = RunJson(OnSample({split, lines}), &status);
    EXPECT_EQ(status, 0) << doc.dump();
    EXPECT_EQ(doc["files"][0]["match"]["name"], "Model12A") << doc["files"][0].dump();
    EXPECT_EQ(doc["files"][1]["match"]["name"], "Model40A") << doc["files"][1].dump();
}

// The shipped real headers with a body of observations, in every form and
// named as archives name them or not at all: each reads by its bytes as its
// plain file does. A build that cannot read a form says which, by name.
TEST_F(RinexFiles, ReadsEveryFormByItsBytes) {
    std::string body;
    for (int epoch = 0; epoch < 10; ++epoch)
        body += "> 2023 04 03 15 00 " + std::to_string(10 + epoch) + ".0000000  0  1\n"
                "G05  23619095.450   124120160.90006      -411.063          44.750\n";
    // The last two entries give the form a misleading name or none: bzip2 data in a file ending in
    // .rnx, and zstd data with no suffix. Only the first bytes can tell those forms.
    const std::pair<Compression, const char*> forms[] = {
        {Compression::kGzip, ".gz"}, {Compression::kUnixCompress, ".Z"}, {Compression::kBzip2, ".bz2"},
        {Compression::kZstd, ".zst"}, {Compression::kBzip2, ".rnx"}, {Compression::kZstd, ""}};
    for (const auto& entry : fs::directory_iterator(ToolData() / "rinex")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string plain = text.str() + body;
        // The plain file carries the same body of observations as the compressed ones, so any
        // difference in the result comes from the compression alone.
        json expected = RunJson(OnSample({Put(name, plain)}))["files"][0];
        expected.erase("path");
        ASSERT_NE(expected["status"], "error") << expected.dump();
        for (const auto& [kind, suffix] : forms) {
            SCOPED_TRACE(std::string(qelvan::CompressionName(kind)) + " as " + suffix);
            std::string bytes, error;
            // Where the build cannot write a form, its opening bytes stand in for a file. They are
            // enough to be recognised, and the message checked below is about the form and not
            // about the data after it.
            if (qelvan::CanWrite(kind))
                ASSERT_TRUE(qelvan::Compress(plain, {kind, -1}, &bytes, &error)) << error;
            else
                bytes = kind == Compression::kBzip2 ? "BZh91AY&SY" : "\x28\xB5\x2F\xFD\x04";
            // The form's name is part of the file's name because bzip2 and zstd come twice with
            // different suffixes; each combination gets a path of its own.
            const std::string path = Put(name + "." + qelvan::CompressionName(kind) + suffix, bytes);
            json got = RunJson(OnSample({path}))["files"][0];
            if (!qelvan::CanRead(kind)) {
                EXPECT_EQ(got["status"], "error");
                const std::string why = got["error"];
                EXPECT_NE(why.find("which this build of qelvan cannot read"), std::string::npos) << why;
                EXPECT_NE(why.find(qelvan::CompressionName(kind)), std::string::npos) << why;
                continue;
            }
            got.erase("path");
            EXPECT_EQ(got, expected);
            // Cut inside the header: an error of its own, naming the form
            // (Unix compress marks no end: the text read is just too short).
            const json cut = RunJson(OnSample({Put(name + ".cut" + suffix, bytes.substr(0, 40))}))["files"][0];
            EXPECT_EQ(cut["status"], "error");
            const std::string why = cut["error"];
            if (kind != Compression::kUnixCompress) {
                EXPECT_NE(why.find(std::string("the ") + qelvan::CompressionName(kind)), std::string::npos) << why;
                EXPECT_NE(why.find("truncated"), std::string::npos) << why;
            }
        }
    }
}

// "-" reads one file from standard input, in any form read here, beside
// the files named.
TEST_F(RinexFiles, ADashReadsStandardInput) {
    const std::string h = Header("3.04", "M12A");
    const std::string file = Put("named.rnx", Header("2.11", "Model 40 A"));
    std::vector<std::pair<std::string, std::string>> inputs = {{"plain", h}, {"gzip", Gzip(h)}};
    std::string bytes, error;
    // bzip2 joins the inputs only in a build that can write it; plain and gzip are always tried.
    if (qelvan::Compress(h, {Compression::kBzip2, -1}, &bytes, &error)) inputs.emplace_back("bzip2", bytes);
    for (const auto& [form, input] : inputs) {
        SCOPED_TRACE(form);
        // The input is first written to a file, and the path that Put returns tells the helper
        // what to feed to the tool. The file named beside the dash must be reported too, in the
        // order of the arguments.
        const RunResult r = qeltool::RunToolWithInput(OnSample({"-", file}), Put("stdin." + form, input));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // With exceptions turned off, bad output gives a discarded value, so the assertion after
        // it can show both outputs of the tool instead of ending in an exception.
        const json doc = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << r.out << r.err;
        EXPECT_EQ(doc["files"][0]["path"], "-");
        EXPECT_EQ(doc["files"][0]["match"]["name"], "Model12A");
        EXPECT_EQ(doc["files"][1]["match"]["name"], "Model40A");
    }
    // Nothing on standard input: an error of its own, not a crash.
    const RunResult r = qeltool::RunToolWithInput(OnSample({"-"}), Put("empty", ""));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.out.find("\"error\""), std::string::npos) << r.out;
}

// A match through an alias of a receiver that shares its id with one listed
// earlier is a match by alias, though its text cannot be read through the
// library; the name and the first receiver's alias still say what matched.
TEST_F(RinexFiles, AnAliasOfAReceiverSharingItsIdIsNamedAsAnAlias) {
    qeltest::TempDir catalogue;
    catalogue.Write("receiver.ini",
                    "[Manufacturers]\n0=MakerA\n[Receivers]\n0=Model12A\n1=Twin\n"
                    "[Model12A]\nRxId=10\nAliasN=1\nAlias0=M12 Survey\n"
                    "[Twin]\nRxId=10\nAliasN=1\nAlias0=TwinAlias\n");
    const std::string byLaterAlias = Put("a.rnx", Header("3.04", "twin alias"));
    const std::string byLaterName = Put("b.rnx", Header("3.04", "TWIN"));
    const std::string byFirstAlias = Put("c.rnx", Header("3.04", "M12SURVEY"));
    const std::vector<std::string> args = {"--dir", catalogue.path().string(), "rinex", byLaterAlias,
                                           byLaterName, byFirstAlias};
    std::vector<std::string> jsonArgs = args;
    // Two places in is right after --dir and its folder and before "rinex": --json belongs to the
    // whole program and not to the subcommand.
    jsonArgs.insert(jsonArgs.begin() + 2, "--json");
    int status = -1;
    const json doc = RunJson(jsonArgs, &status);
    EXPECT_EQ(status, 0);
    // Twin is matched through its own alias, and via says so, but the alias itself is null: looked
    // up by id 10, the aliases are those of Model12A, and naming one of them here would be wrong.
    EXPECT_EQ(doc["files"][0]["match"], json::parse(R"({"id":10,"name":"Twin","via":"alias","alias":null})"));
    EXPECT_EQ(doc["files"][1]["match"], json::parse(R"({"id":10,"name":"Twin","via":"name","alias":null})"));
    EXPECT_EQ(doc["files"][2]["match"],
              json::parse(R"({"id":10,"name":"Model12A","via":"alias","alias":"M12 Survey"})"));

    const RunResult text = RunTool(args);
    EXPECT_NE(text.out.find("found: 10 'Twin' by an alias\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("found: 10 'Twin' by name\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("found: 10 'Model12A' by alias 'M12 Survey'\n"), std::string::npos) << text.out;
}

// Read on many jobs, a tree reports byte for byte as on one: the order, the
// errors, the unread entries, the warning and the summary, in text and JSON.
TEST_F(RinexFiles, ManyJobsReportAsOneJob) {
    // With a fixed seed, and with remainders taken of the raw numbers instead of a library's
    // distribution, the same tree is built on every run, so a difference between jobs can be seen
    // again.
    std::mt19937 random(23);
    const std::vector<std::string> types = {"M12A", "Model12A", "Model20B", "Model12Z", "Model 12 A L2", "Nope9"};
    const auto& bad = BadHeaders();
    for (int i = 0; i < 600; ++i) {
        // Seven folders, with two files of three one level further down, so files and subfolders
        // lie side by side and their paths interleave in the sorted order.
        const std::string folder = "d" + std::to_string(i % 7) + (i % 3 ? "/sub/" : "/");
        const std::string name = folder + "f" + std::to_string(i);
        // One file in six, about, is gzip, one is bad and one is compact; the other half are
        // plain. Errors are thereby spread over the whole tree and must come out at the same
        // places for any number of jobs.
        switch (random() % 6) {
            case 0: Put(name + ".24o.gz", Gzip(Header("2.11", types[random() % types.size()]))); break;
            case 1: {
                const auto& c = bad[random() % bad.size()];
                Put(name + ".rnx", c.second.first);
                break;
            }
            case 2: Put(name + ".crx", Header("3.04", types[random() % types.size()], true)); break;
            default: Put(name + ".24o", Header("3.05", types[random() % types.size()])); break;
        }
    }
    Put("d1/none.24o", VersionLine("3.04") + Line("", "END OF HEADER"));
    Put("d2/skipped.24o.xz", "compressed");
    // Station/year/day folders of one to three files, and names that sort
    // on either side of a folder's: "d" < "d-x" < "d.24o" < "d/".
    for (int i = 0; i < 120; ++i)
        Put("st" + std::to_string(i % 2) + "/" + std::to_string(2023 + i % 3) + "/" + std::to_string(i % 11) + "/f" +
                std::to_string(i) + ".rnx",
            Header("3.05", types[i % types.size()]));
    // In bytes '-' is 2D, '.' is 2E, '/' is 2F and '0' is 30, so the folder's file belongs between
    // "d.24o" and "d0.24o". A walk that sorted the bare names of a folder's entries would put "d"
    // first and fail the check of the order below.
    for (const char* name : {"d5/d/a.24o", "d5/d-x.24o", "d5/d.24o", "d5/d0.24o"}) Put(name, Header("3.04", "M12A"));
#ifndef _WIN32
    fs::create_symlink(dir_.path() / "nowhere", dir_.path() / "d3" / "gone.24o");
    ASSERT_EQ(mkfifo((dir_.path() / "d4" / "fifo.rnx").c_str(), 0600), 0);
    fs::create_directory_symlink(dir_.path() / "d1", dir_.path() / "link");  // a link to a folder: not followed
    fs::create_symlink(dir_.path() / "d1" / "none.24o", dir_.path() / "link.24o");  // to a file: read
    // A folder that cannot be read, even by root: its path is longer than
    // the system takes. Made one level at a time from the one above.
    const std::string level(200, 'z');
    // Each step works from an open folder, so no call is given a long path. After 22 levels of 200
    // characters and a slash the path is over 4400 characters, beyond the 4096 that Linux takes,
    // and the walk, which goes by path, must fail there.
    int at = open((dir_.path() / "d2").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 22 && at >= 0; ++i) {
        ASSERT_EQ(mkdirat(at, level.c_str(), 0700), 0);
        // The new folder is opened before its parent is closed, as the parent's descriptor is the
        // only way to reach it.
        const int below = openat(at, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        at = below;
    }
    ASSERT_GE(at, 0);
    close(at);
    // Declared inside the test, it runs when the test's body ends, also after a failed assertion,
    // and so before the fixture's own members are destroyed.
    struct Remove {  // by rm, which goes down any depth
        std::string folder;
        ~Remove() { (void)std::system(("rm -rf '" + folder + "'").c_str()); }
    } remove{(dir_.path() / "d2" / level).string()};
#endif
    // It lies in the folder that is walked, but its name is no observation file's name, so the
    // walk passes it by and it is reported once, for being named itself.
    const std::string named = Put("named.txt", Gzip(Header("4.01", "Model 40 A")));
    const std::vector<std::string> paths = {dir_.path().string(), named, (dir_.path() / "missing.rnx").string()};
    for (bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "text");
        std::vector<std::string> args = {"--dir", qeltool::SampleFolder().string()};
        if (asJson) args.push_back("--json");
        args.push_back("rinex");
        args.insert(args.end(), paths.begin(), paths.end());
        // The option goes last, so that each round only has to add its number and take it off
        // again.
        args.push_back("--jobs");
        RunResult one;
        for (const char* jobs : {"1", "2", "8", "16"}) {
            args.push_back(jobs);
            const RunResult r = RunTool(args);
            args.pop_back();
            // One job comes first in the list and sets the report the others are held against; its
            // content is checked here once, so that equal but empty reports could not pass.
            if (std::string(jobs) == "1") {
                one = r;
                EXPECT_EQ(one.status, 1);
                EXPECT_NE(one.err.find("skipped.24o.xz"), std::string::npos) << one.err;
                for (const char* part : {"error", "not found", "disabled", "no receiver line", "missing.rnx"})
                    EXPECT_NE(one.out.find(part), std::string::npos) << part;
#ifndef _WIN32
                EXPECT_NE(one.out.find("cannot read the folder: File name too long"), std::string::npos);
#endif
                if (asJson) {
                    // The folder's files by path, then the paths named.
                    std::vector<std::string> walked;
                    const json doc = json::parse(one.out);
                    for (const json& f : doc["files"]) walked.push_back(f["path"]);
                    ASSERT_GE(walked.size(), 3u);
                    EXPECT_EQ(walked[walked.size() - 2], named);
                    // Takes off the last two entries, the gzip file and the missing one, which
                    // come in the order they were named and not in path order. What is left is the
                    // walk's own.
                    walked.resize(walked.size() - 2);
                    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
#ifndef _WIN32
                    // The link to a file is read and reported under its own path, once. No path
                    // goes through the folder link, or the files of d1 would be reported twice.
                    EXPECT_EQ(std::count(walked.begin(), walked.end(), (dir_.path() / "link.24o").string()), 1);
                    EXPECT_EQ(std::count_if(walked.begin(), walked.end(),
                                            [&](const std::string& p) { return p.find("/link/") != std::string::npos; }),
                              0);
#endif
                }
                continue;
            }
            SCOPED_TRACE(jobs);
            EXPECT_EQ(r.status, one.status);
            EXPECT_EQ(r.err, one.err);
            // Compared as a plain truth, so that a failure does not print two whole reports of
            // hundreds of files.
            EXPECT_TRUE(r.out == one.out) << "the reports differ";
        }
    }
}

TEST_F(RinexFiles, FoldersAreSearchedForObservationFileNames) {
    const std::string h = Header("3.04", "M12A");
    Put("top.24o", h);
    Put("deep/er/X.RNX", h);
    Put("deep/b.crx.gz", Gzip(Header("3.04", "M12A", true)));
    Put("deep/readme.txt", "not RINEX");
    Put("deep/nav.24n", "not read");
    int status = -1;
    const json doc = RunJson(OnSample({dir_.path().string()}), &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> names;
    for (const json& f : doc["files"]) names.push_back(fs::path(f["path"].get<std::string>()).filename().string());
    // The names are in the order of their full paths: deep/b.crx.gz, deep/er/X.RNX, top.24o. The
    // text file and the navigation file were passed over without an error, as the status 0 shows.
    EXPECT_EQ(names, (std::vector<std::string>{"b.crx.gz", "X.RNX", "top.24o"}));

    qeltest::TempDir empty;
    const RunResult r = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", empty.path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no RINEX observation files"), std::string::npos) << r.err;
}

// Files whose names are observation file names compressed in a form not
// read here are named in one warning, not skipped in silence.
TEST_F(RinexFiles, UnreadCompressionsAreNamedInOneWarning) {
    const std::string h = Header("3.04", "M12A");
    Put("good.24o", h);
    const std::vector<std::string> unread = {"a.24o.lz4", "deep/B.RNX.BR", "c.crx.xz", "d.obs.zip", "e.24d.7z"};
    // The content is never looked at: these files are put aside by name alone, so any bytes will
    // do.
    for (const std::string& u : unread) Put(u, "compressed");
    Put("f.txt.xz", "not an observation file's name");
    Put("g.24n.xz", "a navigation file's");
    const RunResult r = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", dir_.path().string()});
    // Skipped files bring a warning and leave the status alone; it stays 0 because the one file
    // that was read is found.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("1 file: 1 found"), std::string::npos) << r.out;
    // One line feed on standard error means one warning for all five files, not one for each.
    ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find("qelvan: warning: 5 files skipped, compressed in a form this tool does not read: "), 0u)
        << r.err;
    for (const std::string& u : unread)
        EXPECT_NE(r.err.find(fs::path(u).filename().string() + "'"), std::string::npos) << u << "\n" << r.err;
    EXPECT_EQ(r.err.find("f.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("g.24n"), std::string::npos) << r.err;

    // Only such files: the warning, then the error that there is nothing to read.
    qeltest::TempDir only;
    only.Write("x.rnx.xz", "compressed");
    const RunResult o = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", only.path().string()});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("1 file skipped"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("no RINEX observation files"), std::string::npos) << o.err;
}

#ifndef _WIN32
// An entry of a walked folder that cannot be read is an error of its own,
// named with the system's reason: a link to nothing and a FIFO fail even for
// root, who reads everything else.
TEST_F(RinexFiles, AnEntryTheWalkCannotReadIsAnError) {
    Put("good.24o", Header("3.04", "M12A"));
    fs::create_symlink(dir_.path() / "nowhere", dir_.path() / "gone.24o");
    fs::create_directory(dir_.path() / "sub");
    ASSERT_EQ(mkfifo((dir_.path() / "sub" / "fifo.rnx").c_str(), 0600), 0);
    fs::create_symlink(dir_.path() / "nowhere", dir_.path() / "gone.txt");  // no observation file's name
    int status = -1;
    const json doc = RunJson(OnSample({dir_.path().string()}), &status);
    EXPECT_EQ(status, 1);
    // Three entries and not four: the broken link named gone.txt is no observation file by its
    // name, so it is left out although it cannot be read either.
    ASSERT_EQ(doc["files"].size(), 3u) << doc.dump();
    EXPECT_EQ(doc["files"][0]["path"], (dir_.path() / "gone.24o").string());
    EXPECT_EQ(doc["files"][0]["status"], "error");
    EXPECT_EQ(doc["files"][0]["error"], "cannot read it: No such file or directory");
    EXPECT_EQ(doc["files"][1]["status"], "found");
    EXPECT_EQ(doc["files"][2]["path"], (dir_.path() / "sub" / "fifo.rnx").string());
    EXPECT_EQ(doc["files"][2]["error"], "not a regular file");
    EXPECT_EQ(doc["summary"], json::parse(R"({"files":3,"found":1,"disabled":0,"not_found":0,"errors":2})"));
}

// A folder or a file that the user may not read. Root reads them all, so
// this runs only for another user.
TEST_F(RinexFiles, AFolderOrFileThatMayNotBeReadIsAnError) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder and file whatever its mode";
    Put("good.24o", Header("3.04", "M12A"));
    Put("locked/inside.24o", Header("3.04", "M12A"));
    const std::string lockedFile = Put("secret.rnx", Header("3.04", "M12A"));
    fs::permissions(dir_.path() / "locked", fs::perms::none);
    fs::permissions(lockedFile, fs::perms::none);
    int status = -1;
    const json doc = RunJson(OnSample({dir_.path().string()}), &status);
    fs::permissions(dir_.path() / "locked", fs::perms::owner_all);  // so that it can be removed
    EXPECT_EQ(status, 1);
    ASSERT_EQ(doc["files"].size(), 3u) << doc.dump();
    // The folder itself stands in the list, at its place in path order and once; the file inside
    // cannot be known, as the folder cannot be listed.
    EXPECT_EQ(doc["files"][1]["path"], (dir_.path() / "locked").string());
    EXPECT_EQ(doc["files"][1]["error"], "cannot read the folder: Permission denied");
    EXPECT_EQ(doc["files"][2]["error"], "cannot open the file: Permission denied");
    EXPECT_EQ(doc["summary"]["errors"], 2);
}

// Ctrl-C or SIGTERM in a long walk: the tool finishes the line it writes,
// gives the summary of the files it read and exits with 128 plus the signal.
TEST_F(RinexFiles, AnInterruptEndsWithCompleteLinesAndTheSummary) {
    const std::string h = Header("3.04", "M12A");
    // 40,000 files, enough that the tool is still reading when the signal comes; a shorter walk
    // could be over by then and the last check would fail.
    constexpr int kFolders = 40, kPerFolder = 1000;
    for (int d = 0; d < kFolders; ++d) {
        fs::create_directory(dir_.path() / ("d" + std::to_string(d)));
        for (int i = 0; i < kPerFolder; ++i)
            std::ofstream(dir_.path() / ("d" + std::to_string(d)) / ("f" + std::to_string(i) + ".24o")) << h;
    }
    // Text only: a JSON document is written whole at the end, so no output
    // tells the test that reading has begun.
    struct Case { int signal; int status; };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(std::to_string(c.signal));
        qeltest::TempDir temp;
        const fs::path out = temp.path() / "out.txt", err = temp.path() / "err.txt";
        std::vector<std::string> argv = {(qeltool::ProgramFolder() / QELVAN_TOOL_NAME).string(), "--dir",
                                         qeltool::SampleFolder().string(), "rinex", dir_.path().string()};
        // execv wants an array of pointers ended by a null. They point into the strings of argv,
        // which must not change until the call, and all of it is made ready before the fork so
        // that the child has only system calls left to do.
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // A child that cannot redirect its output or start the tool leaves through _exit,
            // which skips the exit handlers and buffers it has from the test program. Status 127
            // is none of those expected, so the parent sees the failure.
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Once output starts the files are being read.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code ec;
        while ((!fs::exists(out, ec) || fs::file_size(out, ec) == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(kill(pid, c.signal), 0);
        int wait = 0;
        ASSERT_EQ(waitpid(pid, &wait, 0), pid);
        // The tool has to catch the signal and exit by itself. Its status is then 128 plus the
        // signal's number: 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
        ASSERT_TRUE(WIFEXITED(wait)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(wait), c.status);
        const std::string text = qeltool::ReadOutput(out);
        EXPECT_NE(qeltool::ReadOutput(err).find("qelvan: interrupted after "), std::string::npos);
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\n');
        std::vector<std::string> lines;
        // The text is known to end in a line feed, so each search finds one and end is never npos;
        // at then steps past it to the next line.
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
        }
        // The catalogue's line, the files read, the summary.
        ASSERT_EQ(lines.front().rfind("catalogue: ", 0), 0u) << lines.front();
        lines.erase(lines.begin());
        // With the catalogue's line taken off, every line but the last is a file's. The summary
        // has to give this same number, so it counts the files reported and not all those in the
        // tree.
        const int read = static_cast<int>(lines.size()) - 1;
        // All files hold the same header, so each line must end in just this text. A line broken
        // off by the signal would lack a part of it.
        const std::string tail = ".24o: RINEX 3.04, marker 'SITE', receiver 'M12A' (number '4711', "
                                 "version '1.2'): found: 10 'Model12A' by alias 'M12A'";
        for (int i = 0; i < read; ++i)
            ASSERT_TRUE(lines[i].size() > tail.size() &&
                        lines[i].compare(lines[i].size() - tail.size(), tail.size(), tail) == 0)
                << lines[i];
        EXPECT_EQ(lines.back(), std::to_string(read) + " files: " + std::to_string(read) +
                                    " found, 0 disabled, 0 not found, 0 errors");
        EXPECT_GT(read, 0);
        // If this fails the tool was done before the signal arrived, and the run has shown nothing
        // about interrupts.
        EXPECT_LT(read, kFolders * kPerFolder);
    }
}
#endif

TEST_F(RinexFiles, UsageErrors) {
    EXPECT_EQ(RunTool({"--dir", qeltool::SampleFolder().string(), "rinex"}).status, 2);
    const std::string file = Put("a.rnx", Header("3.04", "M12A"));
    // Zero, a negative number, a word and a number that is too large: each must be refused with a
    // message naming the option, and before anything is written to standard output.
    for (const char* jobs : {"0", "-1", "many", "1025"}) {
        const RunResult j = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", "--jobs", jobs, file});
        EXPECT_EQ(j.status, 2) << jobs;
        EXPECT_NE(j.err.find("--jobs"), std::string::npos) << jobs << ": " << j.err;
        EXPECT_TRUE(j.out.empty()) << j.out;
    }
    // The table given is a RINEX header, so it is refused for its content. The file to report on
    // is good, but the run still ends with 2.
    const RunResult r = RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", "--igs", file, file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not an IGS equipment table"), std::string::npos) << r.err;
}

// A folder of 100,000 files, a few of them observation files. Natively only:
// under Wine creating them takes minutes.
TEST_F(RinexFiles, AFolderOfAHundredThousandFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "natively only";
#endif
    const std::string h = Header("3.04", "M12A");
    for (int i = 0; i < 100000; ++i) {
        // Every ten-thousandth file, from f0 to f90000, is an observation file, which makes ten.
        // The rest are empty and have a name the walk must pass over.
        const std::string name = "f" + std::to_string(i) + (i % 10000 == 0 ? ".24o" : ".dat");
        std::ofstream(dir_.path() / name) << (i % 10000 == 0 ? h : "");
    }
    int status = -1;
    const json doc = RunJson(OnSample({dir_.path().string()}), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(doc["summary"]["files"], 10);
}

}  // namespace
