#include "input/epd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "board/move_exec.h"
#include "board/position_output.h"
#include "input/fen.h"
#include "input_fixture.h"
#include "movegen/move_gen.h"
#include "output/notation.h"

namespace {

// A mate in 1 for white (Rh8#), used wherever a valid position is needed.
const std::string kFen = "k7/8/1K6/8/8/8/8/7R w - -";

class Epd : public ::testing::Test {
  protected:
    void SetUp() override {
        input_defaults();
        epd_clear(rec);
    }
    EpdRecord rec;

    EpdReadResult read(const std::string& line, std::string* out = nullptr) {
        EpdReadResult r = EPD_NO_POSITION;
        std::string o = capture_stdout([&] { r = epd_read(rec, line.c_str()); });
        if (out) *out = o;
        return r;
    }
    std::string written() {
        return capture_stdout([&] { epd_write(rec); });
    }
};

std::string operands_of(const EpdRecord& e, const char* opcode) {
    return epd_operands(e, epd_find(e, opcode));
}

std::string error_line(int line, const std::string& msg) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d", line);
    return std::string("Input error in line ") + num + ": " + msg + "\n";
}

TEST_F(Epd, LineKinds) {
    struct Case {
        const char* line;
        EpdReadResult want;
        const char* out;
    } cases[] = {
        {"", EPD_NO_POSITION, ""},
        {" \t ", EPD_NO_POSITION, ""},
        {"# a comment", EPD_NO_POSITION, ""},
        {"% remark", EPD_NO_POSITION, "% remark\n"},
        {"  ; remark", EPD_NO_POSITION, "  ; remark\n"},
        {".", EPD_END, ""},
        {"  .anything", EPD_END, ""},
        {"k7/8/1K6/8/8/8/8/7R w - -", EPD_POSITION, ""},
        {"k7/8/1K6/8/8/8/8/7R w - - dm 1;", EPD_POSITION, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(read(c.line, &out), c.want) << c.line;
        EXPECT_EQ(out, c.out) << c.line;
    }
}

// Lines read and written back: blanks collapse, operations and the operands
// of "bm" and "am" come out sorted, quoted operands stay as written.
TEST_F(Epd, ReadAndWriteBack) {
    struct Case {
        const char* line;
        const char* written;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - -", "k7/8/1K6/8/8/8/8/7R w - -\n"},
        {"k7/8/1K6/8/8/8/8/7R w - -  id  \"x  y\" ;bm Rh8 Rh7\t  Rh2;  am Rb1 Ra1;noop;",
         "k7/8/1K6/8/8/8/8/7R w - - am Ra1 Rb1; bm Rh2 Rh7 Rh8; id \"x  y\"; noop;\n"},
        {"k7/8/1K6/8/8/8/8/7R w - - pv a b; id \"q \\\"z\\\" w\"; acs 3; acn 9; ce 1; dm 2; bm x;",
         "k7/8/1K6/8/8/8/8/7R w - - acn 9; acs 3; bm x; ce 1; dm 2; id \"q \\\"z\\\" w\"; pv a "
         "b;\n"},
        // Quoted "bm" operands sort as units.
        {"k7/8/1K6/8/8/8/8/7R w - - bm \"z a\" \"b c\" m;",
         "k7/8/1K6/8/8/8/8/7R w - - bm \"b c\" \"z a\" m;\n"},
        // Equal opcodes keep their order.
        {"k7/8/1K6/8/8/8/8/7R w - - c1 2; c0 b; c1 1; c0 a;",
         "k7/8/1K6/8/8/8/8/7R w - - c0 b; c0 a; c1 2; c1 1;\n"},
        // The FEN move counters stay where they were, before the operations.
        {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1 bm #1;", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1 bm #1;\n"},
        {"k7/2P5/1K6/8/8/8/8/8 w - -  12\t 47", "k7/2P5/1K6/8/8/8/8/8 w - - 12 47\n"},
        // One digit word is no pair of counters: it stays an opcode.
        {"k7/8/1K6/8/8/8/8/7R w - - 0 bm Rh8;", "k7/8/1K6/8/8/8/8/7R w - - 0 bm Rh8;\n"},
        {"k7/8/1K6/8/8/8/8/7R w - - 3 c0 x;", "k7/8/1K6/8/8/8/8/7R w - - 3 c0 x;\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(read(c.line, &out), EPD_POSITION) << c.line << out;
        EXPECT_EQ(written(), c.written) << c.line;
    }
}

// A field or an opcode longer than its place is never cut into another
// record: the record is rejected.
TEST_F(Epd, OverlongFieldsAreRejected) {
    struct Case {
        std::string line;
        const char* message;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R bogus - - dm 1;", "EPD field too long: side to move"},
        {"k7/8/1K6/8/8/8/8/7R w KQkqXYZ - dm 1;", "EPD field too long: castle rights"},
        {"k7/8/1K6/8/8/8/8/7R w - e3junk dm 1;", "EPD field too long: ep target"},
        {"k7/8/1K6/8/8/8/8/7R" + std::string(62, '/') + " w - - dm 1;",
         "EPD field too long: board"},
        {kFen + " dm 1; abcdefghijklmnopqrst 1;", "EPD opcode too long: abcdefghijklmno"},
        // Counters of more than ten digits are no counters: an opcode.
        {kFen + " 12345678901234567 1 dm 1;", "EPD opcode too long: 123456789012345"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(read(c.line, &out), EPD_NO_POSITION) << c.line;
        EXPECT_EQ(out, error_line(0, c.message)) << c.line;
    }
    // At the limits the record is read.
    for (const std::string& line :
         {"k7/8/1K6/8/8/8/8/7R" + std::string(61, '/') + " b KQkq e3 abcdefghijklmno 1;",
          kFen + " 1234567890 1234567890 dm 1;"}) {
        std::string out;
        EXPECT_EQ(read(line, &out), EPD_POSITION) << line << out;
    }
}

TEST_F(Epd, JobFromOperations) {
    struct Case {
        const char* ops;
        int depth;
        int mode;
    } cases[] = {
        {"dm 3;", 3, AM_ATTACK},
        {"ce 32764;", 2, AM_ATTACK},      // 32767 - 3
        {"ce -32765;", 1, AM_DEFEND},     // 2 - 32767
        {"ce 32765;", 0, 0},              // even distance from 32767
        {"ce -32766;", 0, 0},             // odd distance from -32767
        {"ce 32767;", 0, 0},              // distance 0
        {"ce +32764xyz;", 2, AM_ATTACK},  // sign accepted, rest ignored
        {"ce 99999999999999999999999;", 0, 0},
        {"ce -99999999999999999999999;", 0, 0},
        {"ce -32769;", 0, 0},               // beyond -32767
        {"dm 3; ce 32766;", 1, AM_ATTACK},  // ce decides first
        {"", 5, 15},
        {"dm;", 5, 15},
        {"dm 0; ce 700;", 5, AM_ATTACK},
        {"ce -600;", 5, 15},
        {"ce -601;", 5, AM_DEFEND},
        {"pv e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#;", 4, AM_ATTACK},
        {"pv e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7;", 5, 15},
        {"pv f3 e5 g4 Qh4#;", 2, AM_DEFEND},
        {"pv Qxf7#; dm 3;", 3, AM_ATTACK},  // dm before pv
        // Mate claims of engine suites.
        {"bm #3;", 3, AM_ATTACK},
        {"bm #-2;", 2, AM_DEFEND},
        {"bm #1; id \"x\";", 1, AM_ATTACK},
        {"bm #30;", 30, AM_ATTACK},
        {"bm #-30;", 30, AM_DEFEND},
        {"bm #31;", 5, 15},  // out of range: the plain rules
        {"bm #0;", 5, 15},
        {"bm #-0;", 5, 15},
        {"bm #03;", 5, 15},
        {"bm #999999999999;", 5, 15},
        {"bm #3x;", 5, 15},
        {"bm #;", 5, 15},
        {"bm #+3;", 5, 15},
        {"bm Qh5;", 5, 15},     // a move keeps its meaning
        {"bm #3 Qh5;", 5, 15},  // not a claim alone
        {"bm Qh5#;", 5, 15},
        {"bm #3; dm 2;", 2, AM_ATTACK},      // dm present: its rules
        {"bm #3; ce 32764;", 2, AM_ATTACK},  // ce present
        {"bm #3; ce 0;", 5, 15},             // ce present, even without a mate score
        {"bm #-3; pv f3 e5 g4 Qh4#;", 2, AM_DEFEND},
        {"bm #-3; dm;", 5, 15},  // dm without operand still counts as present
    };
    for (const auto& c : cases) {
        std::string line = kFen + " " + c.ops;
        ASSERT_EQ(read(line), EPD_POSITION) << line;
        job.ana_mode = 99;
        EXPECT_EQ(epd_job(rec, 5), c.depth) << c.ops;
        EXPECT_EQ(job.ana_mode, c.mode) << c.ops;
    }
}

// Faulty lines: the message (through the input error report) and no
// position.
TEST_F(Epd, FaultyLines) {
    std::string many;
    for (int i = 0; i < 61; ++i) many += " o" + std::to_string(i) + ";";
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += " o" + std::to_string(i) + ";";
    struct Case {
        std::string line;
        std::string out;  // what is printed; empty for a valid line
    } cases[] = {
        {kFen + " dm 1", error_line(0, "missing ';' at end of EPD-op dm")},
        {kFen + " bm Rh8 ;id \"abc; dm 1;", error_line(0, "missing ';' at end of EPD-op id")},
        {kFen + " id \"a\"x; dm 1;", error_line(0, "missing ';' at end of EPD-op id")},
        {kFen + " ; dm 1;", error_line(0, "missing EPD part: opcode")},
        {"k7/8/1K6/8/8/8/8/7R w", error_line(0, "missing EPD part: castle rights") +
                                      error_line(0, "missing EPD part: ep target")},
        {"k7/8/1K6/8/8/8/8/7R;dm 1;", error_line(0, "missing EPD part: side to move") +
                                          error_line(0, "missing EPD part: castle rights") +
                                          error_line(0, "missing EPD part: ep target") +
                                          error_line(0, "missing EPD part: opcode")},
        {kFen + many, error_line(0, "too many EPD-ops, max = 60")},
        {kFen + sixty, ""},
        {kFen + " id \"never closed \\\"; dm 1;", error_line(0, "missing ';' at end of EPD-op id")},
        {kFen + " id \"ends in a backslash\\", error_line(0, "missing ';' at end of EPD-op id")},
    };
    for (const auto& c : cases) {
        std::string out;
        EpdReadResult r = read(c.line, &out);
        EXPECT_EQ(r, c.out.empty() ? EPD_POSITION : EPD_NO_POSITION) << c.line;
        EXPECT_EQ(out, c.out) << c.line;
    }
}

// The operand area holds 4096 characters, one end mark per text included.
TEST_F(Epd, OperandTextLimit) {
    const std::string full = " a " + std::string(2047, 'x') + "; b " + std::string(2047, 'y') + ";";
    std::string out;
    ASSERT_EQ(read(kFen + full, &out), EPD_POSITION) << out;
    EXPECT_EQ(operands_of(rec, "b"), std::string(2047, 'y'));
    EXPECT_EQ(rec.e_fill, 4096);

    const std::string over = " a " + std::string(2047, 'x') + "; b " + std::string(2048, 'y') + ";";
    EXPECT_EQ(read(kFen + over, &out), EPD_NO_POSITION);
    EXPECT_EQ(out, error_line(0, "Too much text in EPD input"));

    // Several operands: the separating blank counts too.
    const std::string two = " a " + std::string(2047, 'x') + "; b " + std::string(1024, 'y') + " " +
                            std::string(1023, 'z') + ";";
    EXPECT_EQ(read(kFen + two, &out), EPD_NO_POSITION);
    EXPECT_EQ(out, error_line(0, "Too much text in EPD input"));

    // Reported at most twice per line; the count goes on.
    const std::string big(5000, 'q');
    EXPECT_EQ(read(kFen + " a " + big + "; b " + big + "; c " + big + ";", &out), EPD_NO_POSITION);
    EXPECT_EQ(out, error_line(0, "Too much text in EPD input") +
                       error_line(0, "Too much text in EPD input"));

    // A line of 100,000 characters handed over whole.
    const std::string huge = std::string(100000, 'k') + " w - - id " + big + big + ";";
    EXPECT_EQ(read(huge, &out), EPD_NO_POSITION);
    EXPECT_EQ(out, error_line(0, "EPD field too long: board") +
                       error_line(0, "Too much text in EPD input"));
    EXPECT_EQ(std::string(rec.e_board), std::string(80, 'k'));
}

TEST_F(Epd, SetDeleteKeepOtherTexts) {
    ASSERT_EQ(read(kFen + " a 111; b 22; c 3;"), EPD_POSITION);
    EXPECT_TRUE(epd_set_text(rec, "b", "BBBBBB"));
    EXPECT_TRUE(epd_set_number(rec, "n", 12.6));
    EXPECT_TRUE(epd_set_text(rec, "c", ""));
    EXPECT_FALSE(epd_set_number(rec, "big", 1e16));
    EXPECT_FALSE(epd_set_number(rec, "small", -9.5e15));
    EXPECT_TRUE(epd_set_number(rec, "neg", -9e15));
    EXPECT_EQ(written(), kFen + " a 111; b BBBBBB; c; n 13; neg -9000000000000000;\n");
    epd_delete(rec, "a");
    epd_delete(rec, "zz");
    EXPECT_EQ(operands_of(rec, "b"), "BBBBBB");
    EXPECT_EQ(operands_of(rec, "n"), "13");
    epd_delete(rec, "b");
    epd_delete(rec, "n");
    epd_delete(rec, "c");
    epd_delete(rec, "neg");
    EXPECT_EQ(rec.e_nops, 0);
    EXPECT_EQ(rec.e_fill, 0);
}

// Writing results into a nearly full record: the operations that do not
// fit are left out, the line is still written; a reused operation loses its
// operands; a 61st operation is refused.
TEST_F(Epd, WritingIntoAFullRecord) {
    ASSERT_EQ(read(kFen + " id abc; a " + std::string(4081, 'x') + ";"), EPD_POSITION);
    ASSERT_EQ(rec.e_fill, 4086);
    std::string out = capture_stdout([&] {
        // dm and ce fit (4094 used); pv does not, acn misses by one, acs
        // fills the area exactly.
        epd_note_result(rec, true, 1, " Rh8#", 0, 12);
        // A third failure is not reported any more.
        EXPECT_FALSE(epd_set_text(rec, "id", "a much longer identification"));
        epd_write(rec);
    });
    EXPECT_EQ(out, error_line(0, "Too much text in EPD output") +
                       error_line(0, "Too much text in EPD output") + kFen + " a " +
                       std::string(4081, 'x') + "; acs 0; ce 32766; dm 1; id;\n");
    ASSERT_GE(epd_find(rec, "id"), 0);
    EXPECT_EQ(operands_of(rec, "id"), "");

    epd_clear(rec);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(epd_set_text(rec, ("o" + std::to_string(i)).c_str(), "1"));
    out = capture_stdout([&] { EXPECT_FALSE(epd_set_text(rec, "x", "1")); });
    EXPECT_EQ(out, error_line(0, "too many EPD-ops, max = 60"));
    EXPECT_EQ(rec.e_nops, 60);
}

TEST_F(Epd, NoteResult) {
    struct Case {
        bool attacker_won;
        int n;
        const char* pv;
        double secs, moves;
        const char* ops;
    } cases[] = {
        {true, 1, " Rh8#", 0.4, 12, " acn 12; acs 0; ce 32766; dm 1; id \"p\"; pv Rh8#;"},
        {true, 3, "", 2.6, 1e6, " acn 1000000; acs 3; ce 32762; dm 3; id \"p\";"},
        {false, 2, " Ka7 Rh7+", 1, 0, " acn 0; acs 1; ce -32763; id \"p\"; pv Ka7 Rh7+;"},
        {false, 0, "", -1, -1, " ce -32767; id \"p\";"},  // mated now: mated in 0
        {true, 384, "", -1, -1, " dm 384; id \"p\";"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read(kFen + " pm x; dm 7; bm Rh7; id \"p\"; am Ka1; ce 5; pv a; acs 9; acn 9;"),
                  EPD_POSITION);
        epd_note_result(rec, c.attacker_won, c.n, c.pv, c.secs, c.moves);
        EXPECT_EQ(written(), kFen + c.ops + "\n") << c.n;
    }
}

// The position of a test: FEN fields read in English.
void set_position(Board& b, const char* fen) { ASSERT_TRUE(ts::load_fen(b, fen)) << fen; }

using ts::legal_move;

TEST_F(Epd, KeysInSanSorted) {
    Board b;
    set_position(b, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
    Movelist sol;
    char keys[EPD_TEXT_MAX + 1];
    ml_clear(sol);
    *sol.ml_end++ = legal_move(b, "d1h5");
    *sol.ml_end++ = legal_move(b, "f1c4");
    ml_relink(sol);
    ASSERT_EQ(read("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - bm e4;"),
              EPD_POSITION);
    epd_note_result(rec, true, 4, "", -1, -1);
    movelist_san_text(b, sol, keys, sizeof keys);
    epd_note_keys(rec, keys);
    EXPECT_EQ(operands_of(rec, "bm"), "Qh5 Bc4");  // list order until written
    EXPECT_EQ(
        written(),
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - bm Bc4 Qh5; ce 32760; dm 4;\n");

    // An empty list leaves no "bm".
    ml_clear(sol);
    epd_note_result(rec, true, 4, "", -1, -1);
    movelist_san_text(b, sol, keys, sizeof keys);
    epd_note_keys(rec, keys);
    EXPECT_EQ(epd_find(rec, "bm"), -1);
}

// The per-move record: fields from the position after the move, "id"
// extended by the move.
TEST_F(Epd, DerivedRecords) {
    Board b;
    set_position(b, "4k3/8/8/8/3p4/8/4P3/4K1N1 w - -");
    ASSERT_EQ(read("4k3/8/8/8/3p4/8/4P3/4K1N1 w - - id \"job 7\"; c0 x;"), EPD_POSITION);

    struct Case {
        const char* move;
        const char* derived;  // before the position fields are filled
        const char* line;
    };
    // Each move derived from the job record rec, written before and after
    // the position fields are filled.
    auto check = [&](Board& pos, const Case& c) {
        EpdRecord d;
        const Move m = legal_move(pos, c.move);
        epd_derive(&rec, move_san(pos, m), &d);
        EXPECT_EQ(capture_stdout([&] { epd_write(d); }), c.derived) << c.move;
        move_exec(pos, m);
        fen_fields(pos, d.e_board, d.e_tomove, d.e_castle, d.e_ep);
        move_undo(pos);
        EXPECT_EQ(capture_stdout([&] { epd_write(d); }), c.line) << c.move;
    };
    const Case cases[] = {
        {"e2e4", "- - - - c0 x; id \"job 7\" & e4;\n",
         "4k3/8/8/8/3pP3/8/8/4K1N1 b - e3 c0 x; id \"job 7\" & e4;\n"},
        {"g1f3", "- - - - c0 x; id \"job 7\" & Nf3;\n",
         "4k3/8/8/8/3p4/5N2/4P3/4K3 b - - c0 x; id \"job 7\" & Nf3;\n"},
    };
    for (const Case& c : cases) check(b, c);
    // The job record is unchanged.
    EXPECT_EQ(operands_of(rec, "id"), "\"job 7\"");

    // Castling rights follow the position after the move.
    Board cb;
    set_position(cb, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    ASSERT_EQ(read("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - id c;"), EPD_POSITION);
    const Case castling[] = {
        {"e1f1", "- - - - id c & Kf1;\n", "r3k2r/8/8/8/8/8/8/R4K1R b kq - id c & Kf1;\n"},
        {"h1g1", "- - - - id c & Rg1;\n", "r3k2r/8/8/8/8/8/8/R3K1R1 b Qkq - id c & Rg1;\n"},
        {"e1g1", "- - - - id c & O-O;\n", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - id c & O-O;\n"},
    };
    for (const Case& k : castling) check(cb, k);

    // Without "id" nothing is added; without a job record the new one is
    // cleared; without a new one nothing happens.
    EpdRecord d;
    ASSERT_EQ(read("4k3/8/8/8/3p4/8/4P3/4K1N1 w - - c0 x; id;"), EPD_POSITION);
    epd_derive(&rec, "e3", &d);
    EXPECT_EQ(capture_stdout([&] { epd_write(d); }), "- - - - c0 x; id;\n");
    epd_derive(nullptr, "e3", &d);
    EXPECT_EQ(d.e_nops, 0);
    epd_derive(&rec, "e3", nullptr);

    // An id that does not fit any more is left empty.
    ASSERT_EQ(read("4k3/8/8/8/3p4/8/4P3/4K1N1 w - - id \"a\"; b " + std::string(4088, 'x') + ";"),
              EPD_POSITION);
    std::string out = capture_stdout([&] { epd_derive(&rec, "Nf3", &d); });
    EXPECT_EQ(out, error_line(0, "Too much text in EPD output"));
    EXPECT_EQ(operands_of(d, "id"), "");
    EXPECT_GE(epd_find(d, "id"), 0);
}

// read_job in bulk mode: one job per line, faulty lines skipped with their
// message, the record filled.
struct BulkRead {
    std::vector<int> depths;
    std::vector<int> modes;
    std::vector<std::string> ids;
    std::string out;
};

BulkRead bulk_read(const std::string& text, int default_depth = 5) {
    BulkRead r;
    InputFile f(text);
    EpdRecord e;
    epd_clear(e);
    Board b;
    r.out = capture_stdout([&] {
        input_open(f.path.c_str());
        for (int i = 0; i < 20; ++i) {
            int d = read_job(b, &e, default_depth);
            r.depths.push_back(d);
            if (d == 0) break;
            r.modes.push_back(job.ana_mode);
            r.ids.push_back(operands_of(e, "id"));
        }
    });
    return r;
}

TEST(EpdBulkRead, JobsPerLine) {
    input_defaults();
    opt.bulk = 1;
    lang.out = LANG_GERMAN;
    BulkRead r = bulk_read(
        "# comment\n"
        "\n"
        "% remark\n"
        "k7/8/1K6/8/8/8/8/7R w - - dm 1; id \"one\";\n"
        "k7/8/1K6/8/8/8/8/7R w - - dm 1; id \"two\"\n"
        "k7/8/1K6/8/8/8/8/7R x - - dm 1;\n"
        "k7/8/1K6/8/8/8/8/7 w - - dm 1;\n"
        "k7/8/1K6/8/8/8/8/7R w - - ce 32765;\n"
        "  ; semicolon line\n"
        "k7/8/1K6/8/8/8/8/7R b - - id \"three\";\n"
        "  .\n"
        "k7/8/1K6/8/8/8/8/7R w - - dm 1; id \"never\";\n",
        3);
    EXPECT_EQ(r.depths, (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(r.modes, (std::vector<int>{AM_ATTACK, 15}));
    EXPECT_EQ(r.ids, (std::vector<std::string>{"\"one\"", "\"three\""}));
    // A record's messages name its "id" where it has one.
    EXPECT_EQ(r.out, "% remark\n" + error_line(5, "missing ';' at end of EPD-op id [id \"two\"]") +
                         "Input line = 'k7/8/1K6/8/8/8/8/7R w - - dm 1; id \"two\"'\n" +
                         error_line(6, "bad colour to move in FEN") +
                         "Input line = 'k7/8/1K6/8/8/8/8/7R x - - dm 1;'\n" +
                         error_line(7, "Forsyth has <64 positions") +
                         "Input line = 'k7/8/1K6/8/8/8/8/7 w - - dm 1;'\n" +
                         "  ; semicolon line\n");
    EXPECT_EQ(lang.out, LANG_ENGLISH);
    EXPECT_EQ(lang.in, LANG_ENGLISH);
}

// Hostile input: overlong lines and binary bytes give messages, never a
// crash, and the next line is still read.
TEST(EpdBulkRead, HostileLines) {
    const std::string good = "k7/8/1K6/8/8/8/8/7R w - - dm 1;\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"100,000 characters", kFen + " id " + std::string(100000, 'a') + ";\n" + good,
         "Input error in line   1: line too long (more than 4095 characters)\n"},
        {"binary bytes",
         std::string("k7/8/1K\xff\x80"
                     "5/8/8/8/8/7R w - - dm 1;\n") +
             good,
         "unrecognized char in Forsyth"},
        {"control bytes", std::string("\x01\x02\x7f w - - dm \x1b;\n") + good,
         "unrecognized char in Forsyth"},
        {"NUL byte", std::string("k7/8/1K6/8/8/8/8/7R w - - dm 1\0;\n", 33) + good,
         "Input error in line   1: NUL byte in line\n"
         "Input line = 'k7/8/1K6/8/8/8/8/7R w - - dm 1\\0;'\n"},
        {"quote at the end", kFen + " id \"\n" + good, "missing ';' at end of EPD-op id"},
    };
    for (const auto& c : cases) {
        input_defaults();
        opt.bulk = 1;
        BulkRead r = bulk_read(c.text);
        ASSERT_GE(r.depths.size(), 2u) << c.name;
        EXPECT_EQ(r.depths[r.depths.size() - 2], 1) << c.name;
        EXPECT_EQ(r.depths.back(), 0) << c.name;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << r.out.substr(0, 300);
    }
}

}  // namespace
