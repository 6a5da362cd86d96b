// Whole runs of the program at the edges: sides that have no move, lines of
// play a record must carry, and mistakes on the command line.  Each case
// gives the words, the input, the lines standard output and standard error
// must hold (in this order, whole lines), lines they must not hold, and the
// exit status, in text and in bulk mode.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../support/run_binary.h"

namespace {

using Lines = std::vector<std::string>;

struct EdgeRun {
    const char* what;
    const char* words;  // command-line words; {in} stands for the input file
    const char* input;  // the input file's text
    Lines out;          // lines of standard output, in this order
    Lines err;          // lines of standard error, in this order
    Lines absent;       // lines neither stream may hold
    int status;
    const char* env = nullptr;  // KALVO_OPTS, unset without
};

// The time and the work of a bulk record are not what these runs test.
std::string masked(const std::string& s) {
    return std::regex_replace(s, std::regex("(ac[ns]) [0-9]+;"), "$1 N;");
}

Lines lines_of(const std::string& text) {
    Lines v;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        v.push_back(masked(text.substr(p, e - p)));
        p = e + 1;
    }
    return v;
}

// Every wanted line appears, in the order given, among the lines got.
::testing::AssertionResult holds_in_order(const Lines& got, const Lines& want) {
    size_t at = 0;
    for (const std::string& w : want) {
        while (at < got.size() && got[at] != masked(w)) ++at;
        if (at == got.size()) return ::testing::AssertionFailure() << "missing line: " << w;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

struct Ran {
    int status;
    std::string out, err;
};

std::string input_name() {
    return ::testing::TempDir() + "/kalvo_edge_" + std::to_string(getpid()) + ".in";
}

std::string replaced(std::string s, const std::string& by) {
    for (size_t p; (p = s.find("{in}")) != std::string::npos;) s.replace(p, 4, by);
    return s;
}

// The expected lines with the input file's name in place of {in}.
Lines with_input(const Lines& lines) {
    Lines v;
    for (const std::string& l : lines) v.push_back(replaced(l, input_name()));
    return v;
}

Ran run(const EdgeRun& c) {
    const std::string in = input_name();
    const std::string out = in + ".out", err = in + ".err";
    std::ofstream(in) << c.input;
    const std::string words = replaced(c.words, "'" + in + "'");
    const std::string env =
        c.env ? "env KALVO_OPTS='" + std::string(c.env) + "' " : std::string("env -u KALVO_OPTS ");
    const std::string cmd =
        env + "'" + KALVO_BINARY + "' " + words + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    const int ws = std::system(cmd.c_str());
    Ran r{ws != -1 && WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, ts::file_contents(out),
          ts::file_contents(err)};
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

void check(const EdgeRun& c) {
    SCOPED_TRACE(c.what);
    const Ran r = run(c);
    const Lines out = lines_of(r.out), err = lines_of(r.err);
    EXPECT_TRUE(holds_in_order(out, with_input(c.out))) << r.out;
    EXPECT_TRUE(holds_in_order(err, with_input(c.err))) << r.err;
    for (const std::string& a : with_input(c.absent)) {
        EXPECT_FALSE(holds_in_order(out, {a})) << r.out;
        EXPECT_FALSE(holds_in_order(err, {a})) << r.err;
    }
    EXPECT_EQ(r.status, c.status);
}

// Black to move is mated (MATED) or stalemated (STALEMATED) already.
#define MATED "4K3/8/8/8/R3B3/8/k7/1Q6 b - -"
#define STALEMATED "k7/8/1Q6/8/8/8/8/7K b - -"

const EdgeRun result_runs[] = {
    // A side mated already is lost in 0 moves: "ce -32767", without a line
    // of play (there is no move to play).
    {"bulk: a mate claim of -1 on a mated side",
     "-b {in}",
     MATED " bm #-1; id \"mated\";\n",
     {MATED " acn 0; acs 0; ce -32767; id \"mated\";"},
     {},
     {},
     0},
    {"bulk: a record without a claim on a mated side",
     "-b {in}",
     MATED " id \"no claim\";\n",
     {MATED " acn 0; acs 0; ce -32767; id \"no claim\";"},
     {},
     {},
     0},
    // A stalemated side is not lost: nothing is written.
    {"bulk: a mate claim on a stalemated side",
     "-b {in}",
     STALEMATED " bm #-1;\n" MATED " bm #-1;\n",
     {MATED " acn 0; acs 0; ce -32767;"},
     {},
     {STALEMATED " acn 0; acs 0;"},
     0},
    // The first defence in the list is not the longest: the line follows
    // one that is.
    {"bulk: every proven defence gets its line of play",
     "-b {in}",
     "2k5/5K2/8/8/8/2Q5/8/8 b - - bm #-5;\n",
     {"2k5/5K2/8/8/8/2Q5/8/8 b - - acn 1; acs 0; ce -32757; pv Kb7 Qa5 Kb8 Ke6 Kb7 Kd6 Kb8 Kc6 "
      "Kc8 Qa8#;"},
     {},
     {},
     0},
    // Standard notation of an e.p. capture in records; the text mode keeps
    // its own.
    {"bulk: an e.p. capture in bm and pv",
     "-b {in}",
     "3rkr2/5p2/1N6/3pP3/8/8/8/K3R3 w - d6 bm #1;\n",
     {"3rkr2/5p2/1N6/3pP3/8/8/8/K3R3 w - d6 acn 1; acs 0; bm exd6#; ce 32766; dm 1; pv exd6#;"},
     {},
     {},
     0},
    {"text: an e.p. capture keeps its mark",
     "-g {in}",
     "L E\nF 3rkr2/5p2/1N6/3pP3/8/8/8/K3R3 w - d6\nz1w\n.\n",
     {"\texd6ep#"},
     {},
     {},
     0},
    // A job asks for moves: a goal that holds already is no solution.
    {"text: help and self jobs on a mated side",
     "-r {in}",
     "L E\nF " MATED "\njh\nz2b\n.\nF " MATED "\njs\nz2b\n.\nF " MATED "\nj\nz2b\n.\n",
     {"analysing (helpmate in 2 moves):", "No solution in 63 moves.",
      "analysing (selfmate in 2 moves):", "No solution in 63 moves.",
      "analysing (mate in 2 moves):", "No solution in 63 moves."},
     {},
     {"Solution (in 0 moves):"},
     0},
    {"text: the stalemate kinds on a stalemated side",
     "-r {in}",
     "L E\nF " STALEMATED "\njH\nz2b\n.\nF " STALEMATED "\njS\nz1b\n.\nF " STALEMATED
     "\njN\nz2b\n.\n",
     {"analysing (helpstalemate in 2 moves):", "No solution in 63 moves.",
      "analysing (selfstalemate in 1 moves):", "No solution in 63 moves.",
      "analysing (stalemate in 2 moves):", "No solution in 63 moves."},
     {},
     {"Solution (in 0 moves):"},
     0},
};

TEST(EdgeRuns, Results) {
    for (const EdgeRun& c : result_runs) check(c);
}

#define MATE1 "L E\nF k7/8/1K6/8/8/8/8/7R w - -\nz1w\n.\n"
#define MATE1_EPD "k7/8/1K6/8/8/8/8/7R w - - dm 1;\n"
#define BANNER "KALVO version 3.19 QX, 16-Feb-2008"
#define USAGE "Usage: " KALVO_BINARY " [options] [--] [file]"

// The reason of a mistake is on standard output, where callers read it,
// and on standard error beside the usage; nothing is solved.
const EdgeRun command_line_runs[] = {
    {"an option after the file",
     "{in} -r",
     MATE1,
     {BANNER, "Option -r after the file {in}: options come before the file"},
     {"(" KALVO_BINARY ":) Option -r after the file {in}: options come before the file", USAGE},
     {"Solution (in 1 moves):"},
     1},
    {"two files",
     "{in} {in}",
     MATE1,
     {"Second file {in}: one input file only"},
     {"(" KALVO_BINARY ":) Second file {in}: one input file only", USAGE},
     {"Solution (in 1 moves):"},
     1},
    {"an unknown option, bulk mode",
     "-b -y {in}",
     MATE1_EPD,
     {BANNER, "Unknown option -y"},
     {"(" KALVO_BINARY ":) Unknown option -y", USAGE},
     {"k7/8/1K6/8/8/8/8/7R w - - acn 1; acs 0; bm Rh8#; ce 32766; dm 1; pv Rh8#;"},
     1},
    {"--help: the usage on standard output",
     "--help {in}",
     MATE1,
     {BANNER, USAGE, "\t--version\tprint the version on standard output"},
     {},
     {"Solution (in 1 moves):"},
     0},
    {"--version, bulk mode",
     "-b --version {in}",
     MATE1_EPD,
     {BANNER},
     {},
     {USAGE, "k7/8/1K6/8/8/8/8/7R w - - acn 1; acs 0; bm Rh8#; ce 32766; dm 1; pv Rh8#;"},
     0},
    {"a depth above the maximum",
     "-z 40 {in}",
     MATE1,
     {BANNER, "Options = -z 40", "Depth -z 40 out of range (1 to 30)"},
     {"(" KALVO_BINARY ":) Depth -z 40 out of range (1 to 30)"},
     {"Reading job:", USAGE},
     1},
    {"depth 0, bulk mode",
     "-b -z 0 {in}",
     MATE1_EPD,
     {"Depth -z 0 out of range (1 to 30)"},
     {"(" KALVO_BINARY ":) Depth -z 0 out of range (1 to 30)"},
     {"k7/8/1K6/8/8/8/8/7R w - - acn 1; acs 0; bm Rh8#; ce 32766; dm 1; pv Rh8#;"},
     1},
    {"the depth of a job above the maximum is the job's error only",
     "{in}",
     "L E\nF k7/8/1K6/8/8/8/8/7R w - -\nz31w\n.\n" MATE1,
     {"depth 31 is too large (max 30)", "Solution (in 1 moves):"},
     {},
     {},
     0},
    {"a number argument without a digit",
     "-M '' {in}",
     MATE1,
     {BANNER},
     {"(" KALVO_BINARY ":) missing number for option -M", USAGE},
     {"Reading job:"},
     1},
    {"KALVO_OPTS with a word that is no option",
     "{in}",
     MATE1,
     {BANNER, "Options = -s"},
     {"(" KALVO_BINARY ":) non-option in Env-Var KALVO_OPTS: x"},
     {"Reading job:"},
     1,
     "-s x"},
    {"KALVO_OPTS with a depth the command line replaces",
     "-z 1 {in}",
     MATE1,
     {"Options = -z 0", "Options = -z 1", "Solution (in 1 moves):"},
     {},
     {},
     0,
     "-z 0"},
    {"a file that cannot be opened",
     "{in}.none",
     "",
     {"Cannot open '{in}.none' for reading: No such file or directory"},
     {},
     {"Cannot open '{in}.none' for reading, ignored."},
     1},
};

TEST(EdgeRuns, CommandLine) {
    for (const EdgeRun& c : command_line_runs) check(c);
}

}  // namespace
