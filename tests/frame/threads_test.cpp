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

// Without the memory (-m): the threads' shared memory may know a deeper
// failure, or a refutation, sooner or later than one thread's, and the
// refutation table then shows it (bench/par_diff.py counts those jobs).
TEST(Threads, EveryJobTypeGivesTheOutputOfOneThread) {
    const std::string jobs = deep_corpus_jobs();
    ASSERT_GT(jobs.size(), 1000u);
    for (const char* opts : {"-L -m"}) {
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
