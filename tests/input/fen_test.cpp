/*
 * Feeds short job texts through the input reader and checks the board it leaves, the depths it
 * returns and the exact text it prints. The lower-case "f" line carries a placement alone, while
 * "F" adds side to move, castling and en passant fields. Tests go through read_one, which drops
 * the fixed heading, so an empty result means that nothing further was printed. Language and
 * options are shared global state, so they are reset before each test and again inside loops that
 * read many jobs. Only the last test calls the field readers directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/fen.h"
#include "input_fixture.h"

namespace {

class Fen : public ::testing::Test {
  protected:
    // SetUp runs once per test, not once per loop pass; the table loops below therefore call
    // input_defaults() again, so an "I D" case cannot affect the next one.
    void SetUp() override { input_defaults(); }
};

// Reads `lines` as one job; returns the output after "Reading job:".
std::string read_one(const std::string& lines, ReadRun& r) {
    read_all(lines, r, 1);
    const std::string head = "Reading job:\n";
    // When the heading is absent the whole output comes back behind a "<", so a comparison with ""
    // fails and shows what was printed instead.
    return r.out.compare(0, head.size(), head) == 0 ? r.out.substr(head.size()) : "<" + r.out;
}

// The parts of a Board that reading fills.
void expect_same_position(const Board& a, const Board& b) {
    // Slot numbers (f_idx) and the datt values are compared too, so two boards with the same
    // pieces placed in a different order count as different. The counters in b_cnt are not covered
    // here.
    for (int f = 0; f < BOARD_FIELDS; ++f) {
        EXPECT_EQ(a.b_f[f].f_c, b.b_f[f].f_c) << f;
        EXPECT_EQ(a.b_f[f].f_f, b.b_f[f].f_f) << f;
        EXPECT_EQ(a.b_f[f].f_idx, b.b_f[f].f_idx) << f;
        EXPECT_EQ(a.b_f[f].datt, b.b_f[f].datt) << f;
    }
    for (int i = 0; i < 32; ++i) EXPECT_EQ(a.piece[i], b.piece[i]) << i;
    EXPECT_EQ(a.tomove, b.tomove);
    EXPECT_EQ(a.b_castle[0], b.b_castle[0]);
    EXPECT_EQ(a.b_castle[1], b.b_castle[1]);
    EXPECT_EQ(a.b_ep, b.b_ep);
}

TEST_F(Fen, InitialPositionWithAndWithoutSlashes) {
    // The same position is given in two ways: once as a full "F" line, once as an unslashed "f"
    // line with castling on its own "C" line. The position of "I E" before or after "z1w" must not
    // matter either.
    ReadRun a, b;
    EXPECT_EQ(read_one("I E\nz1w\nF rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n.\n", a),
              "");
    EXPECT_EQ(read_one("z1w\nI E\nf rnbqkbnrpppppppp8888PPPPPPPPRNBQKBNR\nC KQkq\n.\n", b), "");
    expect_same_position(a.board, b.board);
    // The expected slot is taken from the board itself, so this checks only colour and figure.
    EXPECT_EQ(at(a.board, "c1"), (Occupant{C_WHITE, F_BISHOP, at(a.board, "c1").idx}));
    EXPECT_EQ(a.board.b_cnt[0], 16);
    EXPECT_EQ(a.board.b_cnt[1], 16);
    EXPECT_EQ(a.board.b_castle[0], 3);
    EXPECT_EQ(a.board.b_castle[1], 3);
}

TEST_F(Fen, EitherLanguageReadsBAsPawn) {
    ReadRun r;
    // No "I" line is given, so "B" is read as a pawn and not as an English bishop. The kings hold
    // slots 0 and 16, which leaves 1 and 17 for the pawns.
    EXPECT_EQ(read_one("z1w\nf 4k3/8/8/8/8/8/8/2B1K1b1\n.\n", r), "");
    EXPECT_EQ(at(r.board, "c1"), (Occupant{C_WHITE, F_PAWN, 1}));
    EXPECT_EQ(at(r.board, "g1"), (Occupant{C_BLACK, F_PAWN, 17}));
}

TEST_F(Fen, PlacementOrder) {
    // Kings first, then queens, rooks, bishops, knights, pawns; white before
    // black; files a to h; white from rank 1 up, black from rank 8 down.
    ReadRun r;
    // White counts up from slot 0 and black from 16. Both white rooks stand on the a-file, so a1
    // gets 2 and a3 gets 3; black has no queen, so its rooks follow the king directly with 17 and
    // 18.
    EXPECT_EQ(read_one("I E\nz1w\nf r3k2r/1p6/8/8/8/R7/PN6/RQ2K3\n.\n", r), "");
    struct Want {
        const char* sq;
        Occupant o;
    } want[] = {
        {"e1", {C_WHITE, F_KING, 0}},   {"b1", {C_WHITE, F_QUEEN, 1}},
        {"a1", {C_WHITE, F_ROOK, 2}},   {"a3", {C_WHITE, F_ROOK, 3}},
        {"b2", {C_WHITE, F_KNIGHT, 4}}, {"a2", {C_WHITE, F_PAWN, 5}},
        {"e8", {C_BLACK, F_KING, 16}},  {"a8", {C_BLACK, F_ROOK, 17}},
        {"h8", {C_BLACK, F_ROOK, 18}},  {"b7", {C_BLACK, F_PAWN, 19}},
    };
    for (const auto& w : want) EXPECT_EQ(at(r.board, w.sq), w.o) << w.sq;

    // Two white kings: the one on the lower file takes slot 0.
    ReadRun k;
    // The file outranks the rank: a8 comes before h1 although white is otherwise taken from rank 1
    // up.
    EXPECT_EQ(read_one("z1w\nf K7/8/8/8/8/8/8/4k2K\n.\n", k), "");
    EXPECT_EQ(at(k.board, "a8"), (Occupant{C_WHITE, F_KING, 0}));
    EXPECT_EQ(at(k.board, "h1"), (Occupant{C_WHITE, F_KING, 1}));

    // Black rooks of one file: rank 8 first.
    ReadRun b;
    EXPECT_EQ(read_one("I E\nz1w\nf k7/8/8/r7/8/8/r7/K7\n.\n", b), "");
    EXPECT_EQ(at(b.board, "a5"), (Occupant{C_BLACK, F_ROOK, 17}));
    EXPECT_EQ(at(b.board, "a2"), (Occupant{C_BLACK, F_ROOK, 18}));
}

struct FenError {
    const char* line;
    const char* msg;
    const char* before = "";  // output printed ahead of the report
};

TEST_F(Fen, ErrorMessages) {
    const FenError cases[] = {
        {"f 8/8/8/8/8/8/8/8/8", "Forsyth has <64 positions"},
        {"f 888888888", "Forsyth has <64 positions"},
        {"f 8/8/8/8/8/8/8", "Forsyth has <64 positions"},
        {"f", "Forsyth has <64 positions"},
        {"f 8/8/8/8/8/8/8/7", "Forsyth has <64 positions"},
        {"f 8/8/8/8/8/8/8/8K", "Forsyth has >64 positions"},
        {"f 9/8/8/8/8/8/8/8", "unrecognized char in Forsyth", "@9\n"},
        {"f 0/8/8/8/8/8/8/8", "unrecognized char in Forsyth", "@0\n"},
        {"f 4K/8/8/8/8/8/8/8", "misplaced / in Forsyth"},
        {"f 4/4/8/8/8/8/8/8/8", "misplaced / in Forsyth"},
        {"f 54/8/8/8/8/8/8/8", "spacing over line boundary"},
        {"f K7/8/8/8/8/8/8/7k x", "garbage after Forsyth"},
        {"F K7/8/8/8/8/8/8/7k x - -", "bad colour to move in FEN"},
        {"F K7/8/8/8/8/8/8/7k W - -", "bad colour to move in FEN"},
        {"F K7/8/8/8/8/8/8/7k wb - -", "garbage after FEN colour to move"},
        {"F K7/8/8/8/8/8/8/7k w KX -", "garbage after FEN castle info"},
        {"F K7/8/8/8/8/8/8/7k w KD -", "garbage after FEN castle info"},
        {"F K7/8/8/8/8/8/8/7k w - e4", "bad FEN e.p. info"},
        {"F K7/8/8/8/8/8/8/7k w - e", "bad FEN e.p. info"},
        {"F K7/8/8/8/8/8/8/7k w - i3", "bad FEN e.p. info"},
        {"F K7/8/8/8/8/8/8/7k w - e3x", "garbage after FEN ep info"},
        {"F K7/8/8/8/8/8/8/7k w - -x", "garbage after FEN ep info"},
        {"F K7/8/8/8/8/8/8/7k w -", "missing part in FEN"},
        {"F", "missing part in FEN"},
        {"E e5", "bad FEN e.p. info"},
        {"C K Q", "garbage after FEN castle info"},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        std::string out = read_one(std::string("z1w\n") + c.line + "\n.\n", r);
        EXPECT_EQ(r.depths, (std::vector<int>{0})) << c.line;
        EXPECT_EQ(out, std::string(c.before) + error_text(2, c.msg, c.line)) << c.line;
    }
}

TEST_F(Fen, PlacementErrors) {
    ReadRun d;
    EXPECT_EQ(read_one("z1w\nwKe1\nf 4k3/8/8/8/8/8/8/4K3\n.\n", d),
              error_text(3, "duplicate piece", "f 4k3/8/8/8/8/8/8/4K3"));
    // Placement happens before the rest of the line is looked at.
    ReadRun m;
    EXPECT_EQ(
        read_one("I E\nz1w\nf PPPPPPPP/PPPPPPPP/PPPPPPPP/8/8/8/8/8\n.\n", m),
        error_text(3, "too many pieces of one colour", "f PPPPPPPP/PPPPPPPP/PPPPPPPP/8/8/8/8/8"));
    // The line asks for 24 white pawns; the count stops at the 16 slots of one colour.
    EXPECT_EQ(m.board.max_piece[0], 16);
}

TEST_F(Fen, CastlingField) {
    struct Case {
        const char* setup;  // language line
        const char* field;
        int white, black;
        bool ok;
    } cases[] = {
        {"", "KQkq", 3, 3, true},     {"", "-", 0, 0, true},       {"", "Kk-", 1, 1, true},
        {"", "KX", 1, 0, false},      {"", "qK", 1, 2, true},      {"I D\n", "KDkd", 3, 3, true},
        {"I D\n", "KQ", 1, 0, false}, {"I E\n", "Qq", 2, 2, true}, {"", "Dd", 0, 0, false},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        read_one(std::string(c.setup) + "z1w\ncwk\nF 8/8/8/8/8/8/8/8 w " + c.field + " -\n.\n", r);
        // The board field is empty, so the position fails later, but the
        // Forsyth reader accepts 64 empty squares.
        EXPECT_EQ(r.depths, (std::vector<int>{c.ok ? 1 : 0})) << c.field;
        // King side counts 1 and queen side 2, so both give 3. Letters take effect one by one:
        // "KX" fails but leaves white with 1. The earlier "cwk" line does not show through, as "-"
        // still gives 0 and 0.
        EXPECT_EQ(r.board.b_castle[0], c.white) << c.field;
        EXPECT_EQ(r.board.b_castle[1], c.black) << c.field;
    }
}

TEST_F(Fen, EpField) {
    // The board stores the square of the pawn that moved two steps, not the target behind it: "e3"
    // becomes field_at(4, 3), which is e4, and "e6" becomes e5. No pawn needs to stand there. A
    // "-" leaves an earlier "ed5" in force and gives -1 only when nothing was set.
    struct Case {
        const char* lines;
        int ep;
    } cases[] = {
        {"F 4k3/8/8/8/4P3/8/8/4K3 b - e3\n", field_at(4, 3)},
        {"F 4k3/8/8/4p3/8/8/8/4K3 w - e6\n", field_at(4, 4)},
        {"F 4k3/8/8/8/8/8/8/4K3 w - a3\n", field_at(0, 3)},
        {"F 4k3/8/8/8/8/8/8/4K3 w - h6\n", field_at(7, 4)},
        {"F 4k3/8/8/8/8/8/8/4K3 w - -\n", -1},
        {"ed5\nF 4k3/8/8/8/8/8/8/4K3 w - -\n", field_at(3, 4)},
        {"E d3\n", field_at(3, 3)},
        {"ed5\nE -\n", field_at(3, 4)},
    };
    for (const auto& c : cases) {
        input_defaults();
        ReadRun r;
        EXPECT_EQ(read_one(std::string("z1w\n") + c.lines + ".\n", r), "") << c.lines;
        EXPECT_EQ(r.board.b_ep, c.ep) << c.lines;
    }
}

TEST_F(Fen, SideToMoveAndExtraWords) {
    ReadRun r;
    // The move counters after the fourth field are ignored, and the "b" field overrides the
    // earlier "z1w".
    EXPECT_EQ(read_one("z1w\nF 4k3/8/8/8/8/8/8/4K3 b - - 0 1\n.\n", r), "");
    EXPECT_EQ(r.board.tomove, C_BLACK);
    // "z" after "F" decides.
    ReadRun z;
    EXPECT_EQ(read_one("F 4k3/8/8/8/8/8/8/4K3\tb\t-\t-\nz1w\n.\n", z), "");
    EXPECT_EQ(z.board.tomove, C_WHITE);
    EXPECT_EQ(at(z.board, "e8"), (Occupant{C_BLACK, F_KING, 16}));
}

TEST_F(Fen, DirectCallsFailWithoutInputLine) {
    // Outside a job the report has no "Input line" part.
    ReadRun r;
    read_all("", r);
    Board b;
    board_clear(b);
    lang.in = LANG_ENGLISH;
    std::string out = capture_stdout([&] {
        EXPECT_TRUE(forsyth_read("  4k3/8/8/8/8/8/8/4K3  ", b));
        EXPECT_TRUE(fen_colour_read("b", b));
        EXPECT_TRUE(fen_castle_read("-", b));
        EXPECT_TRUE(fen_ep_read("-", b));
        EXPECT_FALSE(fen_colour_read("", b));
        EXPECT_FALSE(fen_ep_read("e", b));
    });
    // Only the last two calls print: an empty colour and an "e" without a rank are errors, while
    // "-" is accepted in silence.
    EXPECT_EQ(out,
              "Input error in line   0: bad colour to move in FEN\n"
              "Input error in line   0: bad FEN e.p. info\n");
    EXPECT_EQ(b.tomove, C_BLACK);
    EXPECT_EQ(at(b, "e1"), (Occupant{C_WHITE, F_KING, 0}));
}

}  // namespace
