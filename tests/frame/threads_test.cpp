// One job on several threads (-j): the whole output is that of one thread
// apart from the options line and the time figures, for every job type,
// in text and bulk mode; the option's range.  (That the binary needs only
// the C library, threads and all, is layout.state_passed_not_global.)
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../support/corpus.h"
#include "../support/run_binary.h"

namespace {

const char* type_letters(const std::string& type) {
    if (type == "stalemate") return "jN\n";
    if (type == "selfmate") return "js\n";
    if (type == "selfstalemate") return "jS\n";
    if (type == "helpmate") return "jh\n";
    if (type == "helpstalemate") return "jH\n";
    return "";
}

// Every third corpus job of depth 3 and more (the threads share depths
// from 3 on), as one input file: all six types.
std::string deep_corpus_jobs() {
    std::string jobs;
    int n = 0;
    for (const ts::Problem& p : ts::load_corpus()) {
        if (p.depth < 3 || n++ % 3 != 0) continue;
        const std::string side = p.fen.substr(p.fen.find(' ') + 1, 1);
        jobs += "L E\nF " + p.fen + "\nz" + std::to_string(p.depth) + side + "\n" +
                type_letters(p.type) + ".\n";
    }
    return jobs;
}

// The output without what may differ: the options line, time figures and,
// in bulk records, the acn and acs operations.
std::string comparable(const std::string& out) {
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.rfind("Options =", 0) == 0 || line.find("Time") != std::string::npos) continue;
        for (const char* op : {"acn ", "acs "}) {
            const size_t p = line.find(op);
            if (p != std::string::npos) line.erase(p, line.find(';', p) + 2 - p);
        }
        kept += line + "\n";
    }
    return kept;
}

// The first line where two outputs part, with its number; empty when they
// agree (a whole diff of outputs this long would take too much memory).
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int n = 1;; ++n) {
        const bool more_x = bool(std::getline(x, p)), more_y = bool(std::getline(y, q));
        if (!more_x && !more_y) return "";
        if (more_x != more_y || p != q)
            return "line " + std::to_string(n) + ":\n  " + (more_x ? p : "(end)") + "\n  " +
                   (more_y ? q : "(end)");
    }
}

// With the memory, which the threads share: what it holds at any moment
// depends on their timing, and nothing of that may show (bench/par_diff.py
// runs many more jobs).
TEST(Threads, EveryJobTypeGivesTheOutputOfOneThread) {
    const std::string jobs = deep_corpus_jobs();
    ASSERT_GT(jobs.size(), 1000u);
    for (const char* opts : {"-L"}) {
        const ts::RunOutput one = ts::run_kalvo(opts, jobs, "jobs");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_NE(one.out.find("Solution"), std::string::npos);
        for (const char* j : {"-j 2", "-j 7"}) {
            const ts::RunOutput many = ts::run_kalvo(std::string(j) + " " + opts, jobs, "jobs");
            EXPECT_EQ(many.status, 0) << many.err;
            EXPECT_EQ(first_difference(comparable(one.out), comparable(many.out)), "")
                << j << " " << opts;
        }
    }
}

// What the memory holds when a job begins is a matter of the jobs before
// it, and with threads of their timing; the job's output is not.  Each
// job alone and after the same position searched before (as deep, or
// deeper) prints the same verdict and refutation table (none in help play).
TEST(PrintedAnswers, SameWhateverTheMemoryHeld) {
    struct Case {
        const char* fen;
        int before, depth;  // the depth searched first, the job's
        const char* type;
    };
    const Case cases[] = {
        {"8/6k1/8/8/8/4K3/8/R7 w - -", 6, 4, ""},                     // no mate in 4
        {"k2K4/2b5/7P/8/P6Q/8/8/7R w - -", 4, 4, ""},                 // mate in 3
        {"5r2/7P/8/3P1Q2/8/8/8/k3K2R w K -", 4, 4, ""},               // mate in 4
        {"1B6/2Q5/3Pb2R/5k2/N5nP/3K3P/1b3P2/8 w - -", 5, 4, "js\n"},  // no selfmate
        {"8/7P/6RN/6P1/1P2K3/8/8/3k3b w - -", 4, 3, "jh\n"},          // no helpmate
    };
    for (const Case& c : cases) {
        const std::string job =
            std::string("F ") + c.fen + "\nz" + std::to_string(c.depth) + "w\n" + c.type + ".\n";
        const std::string before =
            std::string("F ") + c.fen + "\nz" + std::to_string(c.before) + "w\n" + c.type + ".\n";
        const ts::RunOutput alone = ts::run_kalvo("", "L E\n" + job, "alone");
        const ts::RunOutput after = ts::run_kalvo("", "L E\n" + before + job, "after");
        ASSERT_EQ(alone.status, 0) << alone.err;
        ASSERT_EQ(after.status, 0) << after.err;
        const std::string want = comparable(alone.out);
        const std::string got = comparable(after.out);
        const size_t job_start = want.find("Reading job:");
        const size_t second = got.find("Reading job:", got.find("Reading job:") + 1);
        ASSERT_NE(second, std::string::npos) << got;
        ASSERT_NE(want.find("olution"), std::string::npos) << want;
        EXPECT_EQ(first_difference(want.substr(job_start), got.substr(second)), "")
            << c.fen << " after depth " << c.before;
    }
}

// A root with one move to try at each depth: one thread used to reorder
// the defences it had ordered at the depth before, a thread of the split
// ordered a fresh list, and the two found different first refutations.
TEST(Threads, DefencesAreOrderedAsByOneThread) {
    const std::string job = "L E\nF 8/8/8/8/k7/8/7r/7K w - -\nz5w\njs\n.\n";
    const ts::RunOutput one = ts::run_kalvo("-m", job, "one");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_NE(one.out.find("refu  1: Kg1"), std::string::npos) << one.out;
    const ts::RunOutput two = ts::run_kalvo("-m -j 2", job, "one");
    EXPECT_EQ(first_difference(comparable(one.out), comparable(two.out)), "");
}

TEST(Threads, BulkRecordsAreThoseOfOneThread) {
    const std::string records =
        "7k/8/8/8/8/4K3/8/R7 w - - dm 6; id \"krk 6\";\n"
        "8/6k1/8/8/8/4K3/8/R7 w - - dm 9; id \"krk 9\";\n"
        "4N3/5R2/3BP2P/8/k7/8/N4pR1/3K4 w - - dm 5; id \"mate5\";\n"
        "3b2R1/3R4/2k5/b6R/7B/1p6/4N3/3BK3 w - - dm 5; id \"none5\";\n";
    const ts::RunOutput one = ts::run_kalvo("-b", records, "records");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_NE(one.out.find("pv "), std::string::npos);
    for (const char* j : {"-j 3", "-j 0"}) {
        const ts::RunOutput many = ts::run_kalvo(std::string("-b ") + j, records, "records");
        EXPECT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(first_difference(comparable(one.out), comparable(many.out)), "") << j;
    }
}

// A mate in ten: the threads share the attacker moves of the frames below
// the root too, after the first that fails, and the frame walks their
// answers in its own order.
TEST(Threads, DeepRecordSharesBelowTheRootAsOneThreadAnswers) {
    const std::string records = "8/8/8/R7/8/8/K6k/8 w - - dm 10; id \"krk 10\";\n";
    const ts::RunOutput one = ts::run_kalvo("-b", records, "records");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_NE(one.out.find("bm Ra3; ce 32748; dm 10; id \"krk 10\"; pv Ra3 "), std::string::npos)
        << one.out;
    for (const char* j : {"-j 3", "-j 7"}) {
        const ts::RunOutput many = ts::run_kalvo(std::string("-b ") + j, records, "records");
        EXPECT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(first_difference(comparable(one.out), comparable(many.out)), "") << j;
    }
}

TEST(Threads, CountOutOfRangeIsRefused) {
    struct Case {
        const char* opts;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"-j 65", 1, "Threads -j 65 out of range (0 to 64)"},
        {"-j -1", 1, "Threads -j -1 out of range (0 to 64)"},
        {"-j x", 1, "not a base-10-digit: 'x'"},
        {"-j 64 -c", 0, "Board is OK."},
    };
    for (const Case& c : cases) {
        const ts::RunOutput r =
            ts::run_kalvo(c.opts, "L E\nF 7k/8/8/8/8/4K3/8/R7 w - -\nz2w\n.\n", "r");
        EXPECT_EQ(r.status, c.status) << c.opts;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.opts << "\n" << r.out;
    }
}

}  // namespace
