// Whole runs of the program on hostile input: overlong lines, NUL bytes,
// trailing characters, odd line ends, cut fields, jobs without a depth and
// boards written in the wrong letters.  Each must give its message, solve
// nothing that the user did not write, and end with the right status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/run_binary.h"

namespace {

// A string literal with its embedded NUL bytes.
template <size_t N>
std::string bytes(const char (&s)[N]) {
    // N counts the closing NUL of the literal, so N - 1 keeps what was written. The length has to
    // be passed, because a string built from the bare pointer would stop at the first embedded
    // NUL. A digit from 0 to 7 right after \0 in a literal would join the escape.
    return std::string(s, N - 1);
}

const std::string MATE2_JOB = "F 1k6/8/1K6/8/8/8/8/R7 w - -\nz2w\n.\n";
// One line with its own line end. Put after a bad record, it shows by its id "good" in the output
// that reading went on.
const std::string MATE2_RECORD = "1k6/8/1K6/8/8/8/8/R7 w - - dm 2; id \"good\";\n";

// One run of the program. Each entry of the three lists is searched for as a plain substring, so
// neither order nor position is checked, and an empty list checks nothing about its stream.
struct Case {
    const char* name;
    const char* options;
    std::string input;
    int status;
    std::vector<std::string> out;      // lines (or parts of lines) standard output must hold
    std::vector<std::string> err;      // the same for standard error
    std::vector<std::string> not_out;  // what standard output must not hold
};

// The checks are all EXPECT, so one run reports every mismatch, and the trace puts the case name
// on each of them.
void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const ts::RunOutput r = ts::run_kalvo(c.options, c.input, "hostile");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string& s : c.out)
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    for (const std::string& s : c.err)
        EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
    // Looks at standard output alone; text that turns up on standard error does not fail a case
    // here.
    for (const std::string& s : c.not_out)
        EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
}

// In text mode an input error ends the run with status 1 and the jobs after it are not solved,
// which "Solution" or "analysing" in not_out proves. An illegal board is only reported and leaves
// status 0. A job without a depth gives 1 when another job follows it, but 0 when only blank lines
// do.
TEST(HostileInput, TextMode) {
    const Case cases[] = {
        {"the tail of a long comment is no piece",
         "",
         "%" + std::string(5000, 'x') + "wQd5\n" + MATE2_JOB,
         1,
         {"Input error in line   1: line too long (more than 4095 characters)\n"},
         {},
         {"Solution", "Qd5"}},
        {"a long line keeps its real number",
         "",
         MATE2_JOB + "# " + std::string(10000000, '-') + "\n" + MATE2_JOB,
         1,
         {"Solution (in 2 moves):", "Input error in line   4: line too long"},
         {},
         {"line   5"}},
        {"a NUL byte",
         "",
         bytes("F 1k6/8/1K6/8/8/8/8/R7 w - -\nz2w\0z1w\n.\n"),
         1,
         {"Input error in line   2: NUL byte in line\nInput line = 'z2w\\0z1w'\n"},
         {},
         {"Solution"}},
        {"trailing characters on a z line",
         "",
         "F 1k6/8/1K6/8/8/8/8/R7 w - -\nz30wz2sBd3\n.\n",
         1,
         {"Input error in line   2: garbage after colour to move\n"},
         {},
         {"analysing"}},
        {"trailing characters on a j line",
         "",
         "jHEuve\n" + MATE2_JOB,
         1,
         {"Input error in line   1: garbage after job type\n"},
         {},
         {"analysing"}},
        {"trailing characters on an L line",
         "",
         "L English please\n" + MATE2_JOB,
         1,
         {"Input error in line   1: garbage after language code\n"},
         {},
         {"analysing"}},
        {"CR-only line ends",
         "",
         "F 1k6/8/1K6/8/8/8/8/R7 w - -\rz2w\r.\rF 1k6/8/1K6/8/8/8/8/R7 w - -\rz1w\r.\r",
         0,
         {"Solution (in 2 moves):", "No solution in 1 moves."},
         {},
         {"Input error"}},
        {"a job without a z line before another job",
         "",
         "% a\nwKe1\nbKe8\n.\n" + MATE2_JOB,
         1,
         {},
         {"the job from line 2 has no depth", "the rest of the input after line 4 was not read"},
         {"analysing"}},
        {"a job without a z line at the end",
         "",
         MATE2_JOB + "wKe1\nbKe8\n.\n\n\n",
         0,
         {"Solution (in 2 moves):"},
         {"the job from line 4 has no depth"},
         {}},
        {"a pawn on the last rank",
         "",
         "L E\nF 1kP5/8/1K6/8/8/8/8/R7 w - -\nz2w\n.\n",
         0,
         {"Illegal board: white pawn on c8 (no pawn stands on rank 1 or 8)\n"},
         {},
         {"analysing"}},
        {"an English FEN under the default letters",
         "",
         "F r3k3/8/B2R2Np/1R5B/5P2/1KP5/2B5/6b1 w q -\nz2w\n.\n",
         0,
         {"Illegal board: black pawn on g1"},
         {"warning: line 1: this board has English letters, but 'B' is read as a German pawn "
          "(Bauer); put the line 'L E' first"},
         {"analysing"}},
        {"the same FEN after L E",
         "",
         "L E\nF r3k3/8/B2R2Np/1R5B/5P2/1KP5/2B5/6b1 w q -\nz2w\n.\n",
         0,
         {"Solution (in 2 moves):"},
         {},
         {"Illegal board"}},
    };
    for (const Case& c : cases) check(c);
    // No warning where the letters are set or the board is German.
    for (const char* text : {"L E\nF 1k6/8/1K6/8/8/8/8/R6B w - -\nz1w\n.\n",
                             "F 1k6/8/1K6/8/8/8/8/T6B w - -\nz1w\n.\n"}) {
        // Standard error is compared whole, since an empty err list in a Case would let a stray
        // warning pass. In the second text the T marks the board as German, so its B brings no
        // warning. Only the warning is tested; status and solution are not looked at.
        const ts::RunOutput r = ts::run_kalvo("", text, "hostile");
        EXPECT_EQ(r.err, "") << text;
    }
}

// In bulk mode each line is a record of its own, so a bad one costs only itself: it is reported on
// standard output, the next record is still solved, and the status is 0 in all these cases.
TEST(HostileInput, BulkMode) {
    // "acn" belongs to the result of a solved record, so its absence shows that a refused record
    // was not searched. The report adds the id when a cut field has one on its line: the castling
    // case has none and its message ends without brackets. With the FEN counters, "0 1" is kept in
    // the result while "bm #1" is answered as "dm 1".
    const Case cases[] = {
        {"a long id operand carries no second record",
         "-b",
         "1k6/8/1K6/8/8/8/8/R7 w - - dm 2; id \"" + std::string(4100, 'x') +
             "k7/8/1K6/8/8/8/8/7R w - - dm 1; id \"smuggled\";\"\n" + MATE2_RECORD,
         0,
         {"Input error in line   1: line too long (more than 4095 characters)\n",
          "dm 2; id \"good\"; pv"},
         {},
         {"smuggled"}},
        {"a NUL byte",
         "-b",
         bytes("7k/5K2/8/8/8/8/8/6R1 b - - \0ce 32764; id \"x\";\n") + MATE2_RECORD,
         0,
         {"Input error in line   1: NUL byte in line\n", "id \"good\""},
         {},
         {"6R1 b - - acn"}},
        {"a side to move that is cut",
         "-b",
         "1k6/8/1K6/8/8/8/8/R7 bogus - - dm 2; id \"s\";\n",
         0,
         {"Input error in line   1: EPD field too long: side to move [id \"s\"]\n"},
         {},
         {"acn"}},
        {"an e.p. field that is cut",
         "-b",
         "% x\n1k6/8/1K6/8/8/8/8/R7 w - e3junk dm 2; id \"e\";\n",
         0,
         {"Input error in line   2: EPD field too long: ep target [id \"e\"]\n"},
         {},
         {"acn"}},
        {"a castling field that is cut",
         "-b",
         "1k6/8/1K6/8/8/8/8/R7 w KQkqXYZ - dm 2;\n",
         0,
         {"Input error in line   1: EPD field too long: castle rights\n"},
         {},
         {"acn"}},
        {"an illegal board",
         "-b",
         MATE2_RECORD + "8/8/8/8/8/8/8/k7 w - - dm 1; id \"nok\";\n",
         0,
         {"Illegal board: too few white pieces (need >= 1) [line 2, id \"nok\"]\n"},
         {},
         {}},
        {"a depth too large",
         "-b",
         "1k6/8/1K6/8/8/8/8/R7 w - - dm 31; id \"deep\";\n",
         0,
         {"depth 31 is too large (max 30) [line 1, id \"deep\"]\n"},
         {},
         {}},
        {"the FEN move counters",
         "-b",
         "k7/2P5/1K6/8/8/8/8/8 w - - 0 1 bm #1; id \"c\";\n",
         0,
         {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1 acn ", "dm 1; id \"c\"; pv c8="},
         {},
         {"bm #1"}},
        {"CR-only line ends",
         "-b",
         "1k6/8/1K6/8/8/8/8/R7 w - - dm 2; id \"a\";\r1k6/8/1K6/8/8/8/8/R7 w - - dm 2; id \"b\";\r",
         0,
         {"id \"a\"; pv", "id \"b\"; pv"},
         {},
         {"Input error"}},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
