/*
 * Feeds short texts to the input reader and checks the depths it returns, the board and job
 * settings it leaves behind, and the exact text it prints. Nearly all tests go through read_all,
 * which opens a temporary file and calls read_job until it returns 0 or the call limit is reached.
 * The options, languages and job settings are process-wide, so the fixture resets them before each
 * test and the table loops reset them again before each row. A limit of 1 is used where the state
 * of the first job matters, because a further call clears the board and resets the job type.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/fen.h"
#include "input_fixture.h"

namespace {

// A string literal with its embedded NUL bytes.
template <size_t N>
std::string bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

// SetUp runs once per test and not per table row, so a loop over rows has to call input_defaults
// itself; otherwise an "I E" in one row would still hold in the next.
class Reader : public ::testing::Test {
  protected:
    void SetUp() override { input_defaults(); }
};

TEST_F(Reader, SixLineMateInTwo) {
    ReadRun r;
    read_all("z2w\nwKe1\nwRh1\nbKe8\nj\n.\n", r, 1);
    // An ASSERT, since the checks below mean nothing if the job was not read.
    ASSERT_EQ(r.depths, (std::vector<int>{2}));
    EXPECT_EQ(r.out, "Reading job:\n");
    EXPECT_EQ(r.board.tomove, C_WHITE);
    EXPECT_EQ(at(r.board, "e1"), (Occupant{C_WHITE, F_KING, 0}));
    EXPECT_EQ(at(r.board, "h1"), (Occupant{C_WHITE, F_ROOK, 1}));
    // White pieces are numbered from 0 and black ones from 16, in the order they are given. The
    // black king is the third piece of the text but the first of its colour, hence 16.
    EXPECT_EQ(at(r.board, "e8"), (Occupant{C_BLACK, F_KING, 16}));
    EXPECT_EQ(r.board.b_cnt[0] + r.board.b_cnt[1], 3);
    // King on e1 and rook on h1 give no castling right by themselves; it takes a "c" line, as the
    // second run shows.
    EXPECT_EQ(r.board.b_castle[0], 0);
    EXPECT_EQ(job.jobtype, JT_MATE);
    EXPECT_EQ(job.job_flags, 9);
    EXPECT_EQ(r.board.b_ep, -1);

    ReadRun c;
    read_all("z2w\nwKe1\nwRh1\nbKe8\nj\ncwk\n.\n", c, 1);
    EXPECT_EQ(c.board.b_castle[0], 1);
    EXPECT_EQ(c.board.b_castle[1], 0);
}

// Depth returned per read_job call, up to the first 0.
struct DepthCase {
    const char* name;
    const char* text;
    std::vector<int> depths;
};

// A depth of 0 means "stop", so a job with "z0w" or no z line hides the good job after it. With
// ".." the job before it is still returned, and only the next call gives 0. A repeated z line
// replaces the earlier depth: z2w then z6w gives 6.
TEST_F(Reader, JobBoundaries) {
    const DepthCase cases[] = {
        {"two jobs", "z2w\nwKe1\nbKe8\n.\nz3b\nwKe1\nbKe8\n.\n", {2, 3, 0}},
        {"no z line ends the file", "wKe1\nbKe8\n.\nz2w\nwKe1\nbKe8\n.\n", {0}},
        {"z0w", "z0w\nwKe1\nbKe8\n.\nz2w\nwKe1\nbKe8\n.\n", {0}},
        {"z999w", "z999w\nwKe1\nbKe8\n.\n", {999, 0}},
        {"leading zeros", "z0030w\nwKe1\nbKe8\n.\n", {30, 0}},
        {"last job without final dot", "z2w\nwKe1\nbKe8\n.\nz4w\nwKe1\nbKe8\n", {2, 4, 0}},
        {"double dot stops", "z2w\nwKe1\nbKe8\n..\nz3w\nwKe1\nbKe8\n.\n", {2, 0}},
        {"later z wins", "z2w\nz6w\nwKe1\nbKe8\n.\n", {6, 0}},
        {"empty file", "", {0}},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        read_all(c.text, r);
        EXPECT_EQ(r.depths, c.depths) << c.name;
    }
}

// The ".." ends the input although a complete job follows it in the file. The third call shows
// that the end is remembered and the z3w job is not picked up later.
TEST_F(Reader, AfterEndOfInputNothingIsRead) {
    InputFile f("z2w\nwKe1\nbKe8\n..\nz3w\nwKe1\nbKe8\n.\n");
    Board b;
    std::string out = capture_stdout([&] {
        input_open(f.path.c_str());
        EXPECT_EQ(read_job(b, nullptr, 5), 2);
        EXPECT_EQ(read_job(b, nullptr, 5), 0);
        EXPECT_EQ(read_job(b, nullptr, 5), 0);
    });
    // Once the end is reached no "Reading job:" is printed any more.
    EXPECT_EQ(out, "Input file: '" + f.path + "'\nReading job:\n");
    EXPECT_EQ(b.b_cnt[0] + b.b_cnt[1], 0);  // the board is cleared for every call
}

// After a single "." another job may follow, so the second call prints its heading before it meets
// the end of the file. That is why the line appears twice for one job.
TEST_F(Reader, ReadingJobAndEndOfFile) {
    ReadRun r;
    read_all("z2w\nwKe1\nbKe8\n.\n", r);
    ASSERT_EQ(r.depths, (std::vector<int>{2, 0}));
    EXPECT_EQ(r.out, "Reading job:\nReading job:\n");
}

// Under the default letters German and English names both work, but b is claimed by the German
// pawn, so a bishop has to be written l. "I E" turns b into a bishop. Upper and lower case are the
// same for figures. Each row looks at one square, so the two-knight text appears twice to check
// both c1 and d1.
TEST_F(Reader, KingLettersAndPawnBishopCollision) {
    struct Case {
        const char* text;
        const char* square;
        Occupant want;
    } cases[] = {
        {"wKe1\n", "e1", {C_WHITE, F_KING, 0}},
        {"wke1\n", "e1", {C_WHITE, F_KING, 0}},
        {"wKe1\nwbc1\n", "c1", {C_WHITE, F_PAWN, 1}},
        {"wKe1\nwBc1\n", "c1", {C_WHITE, F_PAWN, 1}},
        {"wKe1\nwlc1\n", "c1", {C_WHITE, F_BISHOP, 1}},
        {"I E\nwKe1\nwbc1\n", "c1", {C_WHITE, F_BISHOP, 1}},
        {"I D\nwKe1\nwbc1\n", "c1", {C_WHITE, F_PAWN, 1}},
        {"wKe1\nwsc1\nwnd1\n", "c1", {C_WHITE, F_KNIGHT, 1}},
        {"wKe1\nwsc1\nwnd1\n", "d1", {C_WHITE, F_KNIGHT, 2}},
        {"wKe1\nwdc1\nwQd1\n", "d1", {C_WHITE, F_QUEEN, 2}},
        {"wKe1\nwtc1\nwrd1\n", "d1", {C_WHITE, F_ROOK, 2}},
        {"sKe8\nbpe7\n", "e7", {C_BLACK, F_PAWN, 17}},
        {"I E\nbKe8\nbne7\n", "e7", {C_BLACK, F_KNIGHT, 17}},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        read_all(std::string("z1w\n") + c.text + ".\n", r, 1);
        EXPECT_EQ(r.depths, (std::vector<int>{1})) << c.text;
        EXPECT_EQ(at(r.board, c.square), c.want) << c.text;
    }
}

TEST_F(Reader, SideToMoveLetters) {
    struct Case {
        const char* text;
        int tomove;
    } cases[] = {
        {"z2w", C_WHITE},      {"z2s", C_BLACK},      {"z2b", C_BLACK},
        {"I D\nz2s", C_BLACK}, {"I E\nz2b", C_BLACK},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        // The F line says White is to move and the z line after it says otherwise in the black
        // rows, so these rows also show that the later z line decides.
        read_all(std::string("F 4k3/8/8/8/8/8/8/4K3 w - -\n") + c.text + "\n.\n", r, 1);
        EXPECT_EQ(r.depths, (std::vector<int>{2})) << c.text;
        EXPECT_EQ(r.board.tomove, c.tomove) << c.text;
    }
}

// Case matters here, unlike in the figure letters: jn is type 0 and jN type 1. The letters n and o
// mean the same, and a bare j equals jn.
TEST_F(Reader, JobTypeLetters) {
    struct Case {
        const char* line;
        int type;
        int flags;
    } cases[] = {
        {"j", 0, 9},   {"jn", 0, 9},  {"jo", 0, 9},  {"jN", 1, 17}, {"jO", 1, 17},
        {"js", 2, 44}, {"jS", 3, 52}, {"jh", 4, 42}, {"jH", 5, 50},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        read_all(std::string("z2w\nwKe1\nbKe8\n") + c.line + "\n.\n", r, 1);
        EXPECT_EQ(job.jobtype, c.type) << c.line;
        EXPECT_EQ(job.job_flags, c.flags) << c.line;
    }
    // The type is reset for every job.
    ReadRun r;
    // The first job sets type 5 with flags 50 and the second has no j line, so 0 and 9 can only
    // come from a reset at the start of a job.
    read_all("z2w\nwKe1\nbKe8\njH\n.\nz3w\nwKe1\nbKe8\n.\n", r, 2);
    EXPECT_EQ(r.depths, (std::vector<int>{2, 3}));
    EXPECT_EQ(job.jobtype, 0);
    EXPECT_EQ(job.job_flags, 9);
}

// Each colour's rights are bits: 1 for k or s, 2 for l. The c lines add bits, while a C line sets
// both colours anew. In the third row the c lines build white 3 and black 1, then "C K" leaves 1
// and 0.
TEST_F(Reader, CastlingLinesAccumulateCastleFieldReplaces) {
    struct Case {
        const char* lines;
        int white, black;
    } cases[] = {
        {"cwk\ncwl\n", 3, 0}, {"cws\ncbl\n", 1, 2},    {"cwk\ncwl\ncbk\nC K\n", 1, 0},
        {"C KQkq\n", 3, 3},   {"C KQkq\nC -\n", 0, 0}, {"C KQkq\ncbl\nC Kk-\n", 1, 1},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        // Both kings and all four rooks stand on their home squares, so every right asked for in
        // the table fits the board.
        read_all(std::string("z2w\nwKe1\nwRa1\nwRh1\nbKe8\nbRa8\nbRh8\n") + c.lines + ".\n", r, 1);
        // A failed ASSERT leaves the whole test, so the remaining rows are not run; the reader's
        // output is added to the message to show its error.
        ASSERT_EQ(r.depths, (std::vector<int>{2})) << c.lines << r.out;
        EXPECT_EQ(r.board.b_castle[0], c.white) << c.lines;
        EXPECT_EQ(r.board.b_castle[1], c.black) << c.lines;
    }
}

// In "ee4" the first e is the line letter and e4 is the square where the pawn stands. FEN would
// name e3, the square it passed over. field_at counts from 0, so e4 is file 4, rank 3.
TEST_F(Reader, EpLineNamesThePawnField) {
    ReadRun r;
    read_all("z2b\nwKe1\nwbe4\nbKe8\nee4\n.\n", r, 1);
    ASSERT_EQ(r.depths, (std::vector<int>{2}));
    EXPECT_EQ(r.board.b_ep, field_at(4, 3));
}

// Lines with % or ; are echoed without the blanks around them, # lines and empty lines print
// nothing, and > turns into "#" and a tab. Exactly one blank or tab after the > is dropped, so of
// two blanks one remains.
TEST_F(Reader, Echoes) {
    ReadRun r;
    read_all(
        "% a comment  \n"
        "   ; semicolon\n"
        "# not shown\n"
        "\n"
        "> quoted\n"
        ">\ttabbed\n"
        ">  two blanks\n"
        ">\n"
        "z1w\nwKe1\nbKe8\n.\n",
        r, 1);
    EXPECT_EQ(r.out,
              "Reading job:\n"
              "% a comment\n"
              "; semicolon\n"
              "#\tquoted\n"
              "#\ttabbed\n"
              "#\t two blanks\n"
              "#\t\n");
}

TEST_F(Reader, Languages) {
    struct Case {
        const char* lines;
        int in, out;
    } cases[] = {
        {"I E\n", 2, 2},      {"I D\n", 1, 2},       {"I g\n", 1, 2},      {"L G\n", 1, 1},
        {"Ld\n", 1, 1},       {"O D\n", 0, 1},       {"L D\nO e\n", 1, 2}, {"I\tEnglish\n", 2, 2},
        {"L german\n", 1, 1}, {"O Deutsch\n", 0, 1},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        // The board holds nothing but the two kings, whose letter K is the same in both languages,
        // so the job can be read under any setting of the row.
        read_all(std::string(c.lines) + "z1w\nF 4k3/8/8/8/8/8/8/4K3 w - -\n.\n", r, 1);
        EXPECT_EQ(r.depths, (std::vector<int>{1})) << c.lines;
        EXPECT_EQ(lang.in, c.in) << c.lines;
        EXPECT_EQ(lang.out, c.out) << c.lines;
    }
    // Languages persist from job to job and from file to file.
    input_defaults();
    // There is no input_defaults between the two files; the output language of the second run can
    // only come from the "L D" in the first.
    ReadRun a, b;
    read_all("L D\nz1w\nwKe1\nbKe8\n.\n", a, 1);
    read_all("z1w\nwKe1\nsKe8\n.\n", b, 1);
    EXPECT_EQ(b.depths, (std::vector<int>{1}));
    EXPECT_EQ(lang.out, LANG_GERMAN);
}

// One error each: the whole output after "Reading job:" and the depth 0.
struct ErrorCase {
    const char* text;
    int line;
    const char* msg;
    const char* input;  // the line as the error report shows it
};

TEST_F(Reader, ErrorMessages) {
    const ErrorCase cases[] = {
        {"z1000w\n", 1, "job depth too large", "z1000w"},
        {"z99999999999999999999w\n", 1, "job depth too large", "z99999999999999999999w"},
        {"z\n", 1, "missing job-depth", "z"},
        {"zw\n", 1, "missing job-depth", "zw"},
        {"z 2w\n", 1, "missing job-depth", "z 2w"},
        {"z2\n", 1, "bad colour to move", "z2"},
        {"z2W\n", 1, "bad colour to move", "z2W"},
        {"I E\nz2s\n", 2, "bad colour to move", "z2s"},
        {"xKe1\n", 1, "bad first character", "xKe1"},
        {"WKe1\n", 1, "bad first character", "WKe1"},
        {"I E\nsKe8\n", 2, "bad first character", "sKe8"},
        {"I D\nbKe8\n", 2, "bad first character", "bKe8"},
        {"wXe1\n", 1, "bad figure code", "wXe1"},
        {"w\n", 1, "bad figure code", "w"},
        {"I E\nwle1\n", 2, "bad figure code", "wle1"},
        {"I D\nwQe1\n", 2, "bad figure code", "wQe1"},
        {"wKi1\n", 1, "bad position for piece", "wKi1"},
        {"wKe9\n", 1, "bad position for piece", "wKe9"},
        {"wKE1\n", 1, "bad position for piece", "wKE1"},
        {"wK e1\n", 1, "bad position for piece", "wK e1"},
        {"wKe\n", 1, "bad position for piece", "wKe"},
        {"wKe1\nbKe1\n", 2, "duplicate piece", "bKe1"},
        {"I X\n", 1, "bad input language", "I X"},
        {"L\n", 1, "bad input language", "L"},
        {"O F\n", 1, "bad output language", "O F"},
        {"cxk\n", 1, "bad colour for castling", "cxk"},
        {"c wk\n", 1, "bad colour for castling", "c wk"},
        {"cwq\n", 1, "bad castling code", "cwq"},
        {"cw\n", 1, "bad castling code", "cw"},
        {"e e4\n", 1, "bad position", "e e4"},
        {"ei4\n", 1, "bad position", "ei4"},
        {"e\n", 1, "bad position", "e"},
        {"jx\n", 1, "bad job type", "jx"},
        {"j n\n", 1, "bad job type", "j n"},
        {"  wXe1  \t \r\n", 1, "bad figure code", "  wXe1"},
        {"z2w\r\nwKe1\r\nwXe2\r\n", 3, "bad figure code", "wXe2"},
        // A lone CR ends a line, as CR LF does.
        {"z2w\rwKe1\rwXe2\r", 3, "bad figure code", "wXe2"},
        {"z2w\r\rwXe2\n", 3, "bad figure code", "wXe2"},
        // Nothing may follow what a line says.
        {"z30wz2sBd3\n", 1, "garbage after colour to move", "z30wz2sBd3"},
        {"z2w x\n", 1, "garbage after colour to move", "z2w x"},
        {"jHEuve\n", 1, "garbage after job type", "jHEuve"},
        {"jhx\n", 1, "garbage after job type", "jhx"},
        {"cwkl\n", 1, "garbage after castling code", "cwkl"},
        {"ee4e5\n", 1, "garbage after position", "ee4e5"},
        {"wKe1wQd5\n", 1, "garbage after position for piece", "wKe1wQd5"},
        {"L Ex\n", 1, "garbage after language code", "L Ex"},
        {"L E D\n", 1, "garbage after language code", "L E D"},
        {"I Englisch\n", 1, "garbage after language code", "I Englisch"},
        {"O Dx\n", 1, "garbage after language code", "O Dx"},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        // A good job is put after every bad text. If the reader went on after the error, its depth
        // 2 would show up in the list.
        read_all(std::string(c.text) + "z2w\nwKe1\nbKe8\n.\n", r);
        EXPECT_EQ(r.depths, (std::vector<int>{0})) << c.text;
        EXPECT_EQ(r.out, "Reading job:\n" + error_text(c.line, c.msg, c.input)) << c.text;
    }
}

TEST_F(Reader, ErrorLineNumberIsRightAligned) {
    ReadRun r;
    read_all("% one\n\n# three\nz2w\nwKe1\nbKe8\nbQx9   \nwRh1\n.\n", r);
    EXPECT_EQ(r.depths, (std::vector<int>{0}));
    EXPECT_EQ(r.out,
              "Reading job:\n% one\n"
              "Input error in line   7: bad position for piece\n"
              "Input line = 'bQx9'\n");
}

TEST_F(Reader, ErrorEndsTheFileEvenAfterAGoodJob) {
    ReadRun r;
    read_all("z2w\nwKe1\nbKe8\n.\nz3w\nwKe1\nbKe1\n.\nz4w\nwKe1\nbKe8\n.\n", r);
    EXPECT_EQ(r.depths, (std::vector<int>{2, 0}));
    EXPECT_EQ(r.out, "Reading job:\nReading job:\n" + error_text(7, "duplicate piece", "bKe1"));
}

TEST_F(Reader, SeventeenthPieceOfAColour) {
    std::string text = "z2w\nwKa1\n";
    for (int i = 0; i < 15; ++i)
        text += std::string("wP") + char('a' + i % 8) + char('2' + i / 8) + "\n";
    text += "wPh3\nbKh8\n.\n";
    ReadRun r;
    read_all(text, r);
    EXPECT_EQ(r.depths, (std::vector<int>{0}));
    EXPECT_EQ(r.out, "Reading job:\n" + error_text(18, "too many pieces of one colour", "wPh3"));
    // The refused pawn must not be counted: the number of white pieces stays at the limit.
    EXPECT_EQ(r.board.max_piece[0], 16);
}

// A line is never split: one longer than 4095 characters is one input
// error with its real line number, and its tail is not read as input.
TEST_F(Reader, LongLineIsOneError) {
    const std::string too_long = "line too long (more than 4095 characters)";
    struct Case {
        const char* name;
        std::string text;
        int line;
        std::string shown;  // what the report shows of the line
    } cases[] = {
        {"a long comment whose tail is a piece", "%" + std::string(99999, 'x') + "wQd5\n", 1,
         "%" + std::string(59, 'x') + "..."},
        {"one character over", "z2w\nwKe1\n%" + std::string(4095, 'y') + "\n", 3,
         "%" + std::string(59, 'y') + "..."},
        {"a tail that ends the job", "z2w\n#" + std::string(5000, ' ') + ".\n", 2,
         "#" + std::string(59, ' ') + "..."},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        read_all(c.text + "z2w\nwKe1\nbKe8\n.\n", r);
        EXPECT_EQ(r.depths, (std::vector<int>{0})) << c.name;
        EXPECT_EQ(r.out, "Reading job:\n" + error_text(c.line, too_long, c.shown)) << c.name;
        EXPECT_TRUE(input_failed()) << c.name;
    }
    // 4095 characters are one line; the lines after it keep their numbers.
    input_defaults();
    ReadRun e;
    read_all("%" + std::string(4094, 'y') + "\nwKe1\nwXe2\n", e);
    EXPECT_EQ(e.out, "Reading job:\n%" + std::string(4094, 'y') + "\n" +
                         error_text(3, "bad figure code", "wXe2"));
}

TEST_F(Reader, NulAndHighBytes) {
    // A NUL byte is an error of its line, shown as \0.
    ReadRun n;
    read_all(bytes("z2w\nw\0Ke1\n"), n);
    EXPECT_EQ(n.out, "Reading job:\n" + error_text(2, "NUL byte in line", "w\\0Ke1"));

    ReadRun z;
    // The part before the NUL is a valid piece line by itself. Code that treated the line as a C
    // string would accept it and lose the rest without a word.
    read_all(bytes("z2w\nwKe1\0garbage\nbKe8\n.\n"), z, 1);
    EXPECT_EQ(z.depths, (std::vector<int>{0}));
    EXPECT_EQ(z.out, "Reading job:\n" + error_text(2, "NUL byte in line", "wKe1\\0garbage"));

    ReadRun h;
    // A hex escape takes in every hex digit that follows, so the literal is split to keep "e1" out
    // of \xc4. The bytes must come back unchanged in both the echo and the report.
    read_all(
        "% \xe4\xf6\xfc\nw\xc4"
        "e1\n",
        h);
    EXPECT_EQ(h.out, "Reading job:\n% \xe4\xf6\xfc\n" + error_text(2, "bad figure code",
                                                                   "w\xc4"
                                                                   "e1"));

    ReadRun f;
    // As a signed char 0xff is -1, the usual value of EOF, so this line also shows that the byte
    // is not taken for the end of the file.
    read_all("\xff\xfe\n", f);
    EXPECT_EQ(f.out, "Reading job:\n" + error_text(1, "bad first character", "\xff\xfe"));

    ReadRun g;
    // Split for the same reason, as 7 is a hex digit. The board parser prints a line of its own,
    // "@" and the byte, ahead of the usual report.
    read_all(
        "f \xb0"
        "7/8/8/8/8/8/8/8\n",
        g);
    EXPECT_EQ(g.out, "Reading job:\n@\xb0\n" + error_text(1, "unrecognized char in Forsyth",
                                                          "f \xb0"
                                                          "7/8/8/8/8/8/8/8"));
}

// A job that gives no depth stops the reading; the run has failed when
// anything but blank lines follows it.  A "." with nothing before it loses
// nothing: the next job is read.
TEST_F(Reader, JobWithoutDepth) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> depths;
        bool failed;
    } cases[] = {
        {"a job follows", "wKe1\nbKe8\n.\nz2w\nwKe1\nbKe8\n.\n", {0}, true},
        {"a comment follows", "z2w\nwKe1\nbKe8\n.\nwKe1\nbKe8\n.\n% end\n", {2, 0}, true},
        {"only blank lines follow", "z2w\nwKe1\nbKe8\n.\nwKe1\nbKe8\n.\n\n  \n", {2, 0}, false},
        {"the end of the file", "wKe1\nbKe8\n", {0}, false},
        {"\"..\" ends the input", "z0w\nwKe1\nbKe8\n..\nz2w\n", {0}, false},
        {"empty jobs are skipped", ".\n% x\n.\nz2w\nwKe1\nbKe8\n.\n", {2, 0}, false},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        read_all(c.text, r);
        EXPECT_EQ(r.depths, c.depths) << c.name;
        EXPECT_EQ(input_failed(), c.failed) << c.name;
    }
}

// A file that cannot be opened leaves the reader at its end: read_job returns 0 and prints no
// "Reading job:". The reason in the message is the system's own text for a missing file.
TEST_F(Reader, CannotOpen) {
    Board b;
    std::string out = capture_stdout([&] {
        input_open("/nonexistent/kalvo/jobs.txt");
        EXPECT_EQ(read_job(b, nullptr, 5), 0);
    });
    EXPECT_EQ(out,
              "Cannot open '/nonexistent/kalvo/jobs.txt' for reading: No such file or directory\n"
              "Input file: '/nonexistent/kalvo/jobs.txt'\n");
}

TEST_F(Reader, ErrorReportOutsideALine) {
    ReadRun r;
    read_all("z2w\nwKe1\nbKe8\n.\n", r, 1);
    std::string out = capture_stdout([] {
        input_error("");
        input_error(nullptr);
        input_error("bad thing");
    });
    EXPECT_EQ(out,
              "Input error in line   4: syntax error\n"
              "Input error in line   4: syntax error\n"
              "Input error in line   4: bad thing\n");
}

TEST_F(Reader, BulkModeQuiet) {
    // In bulk mode neither "Input file:" nor "Reading job:" is printed and
    // the languages are English.
    opt.bulk = 1;
    InputFile f("# nothing\n");
    Board b;
    std::string out = capture_stdout([&] {
        input_open(f.path.c_str());
        EXPECT_EQ(read_job(b, nullptr, 5), 0);
    });
    EXPECT_EQ(out, "");
    // The input language starts as 0, so this value shows that bulk mode set it; the output
    // language is English from the start.
    EXPECT_EQ(lang.in, LANG_ENGLISH);
    EXPECT_EQ(lang.out, LANG_ENGLISH);
}

}  // namespace
