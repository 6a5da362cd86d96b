// Names, long notation, piece list and FEN fields.
#include <gtest/gtest.h>

#include "../support/capture.h"
#include "board/move_exec.h"
#include "board/names.h"
#include "board/position_output.h"
#include "board_fixture.h"
#include "ground/options.h"

using namespace bt;

namespace {

// Googletest builds a new fixture, and so a new Board, for each test. lang and opt are globals
// that would carry over, so SetUp sets them and TearDown puts English back for whatever runs next.
struct OutputTest : ::testing::Test {
    Board b;
    void SetUp() override {
        lang.out = LANG_ENGLISH;
        opt.trace = 0;
        opt.debug = 0;
    }
    void TearDown() override { lang.out = LANG_ENGLISH; }
    template <class Fn>
    std::string out(Fn fn) {
        return ts::capture_stdout(fn);
    }
};

TEST_F(OutputTest, PieceLettersByLanguage) {
    std::string en, de;
    // The loop goes one step past both ends of the figures 0 (pawn) to 5 (king), so -1 and 6 must
    // both give '?'.
    for (int f = -1; f <= 6; ++f) en += piece_letter(f);
    lang.out = LANG_GERMAN;
    for (int f = -1; f <= 6; ++f) de += piece_letter(f);
    EXPECT_EQ(en, "?PNBRQK?");
    EXPECT_EQ(de, "?BSLTDK?");
    // German is still selected here; the flag chooses upper or lower case.
    EXPECT_EQ(colour_letter(1, true), 'S');
    EXPECT_EQ(colour_letter(1, false), 's');
    lang.out = LANG_ENGLISH;
    EXPECT_EQ(colour_letter(1, true), 'B');
    EXPECT_EQ(colour_letter(0, false), 'w');
    EXPECT_EQ(colour_letter(2, true), '?');
}

TEST_F(OutputTest, SquareNames) {
    struct Case {
        int field;
        const char* want;
    } cases[] = {
        {132, "a1"}, {139, "h1"}, {251, "h8"},
        {244, "a8"}, {136, "e1"}, {128, "?1"},  // column 0 of rank 1's row
        {140, "?1"},                            // column 12
        {260, "a?"},                            // row above the playing area
        {4, "a?"},   {-1, "??"},  {-300, "??"},
    };
    for (const Case& c : cases) EXPECT_EQ(out([&] { square_print(c.field); }), c.want) << c.field;
}

TEST_F(OutputTest, LongNotation) {
    // The sign between the squares is '-' for a quiet move, ':' for a capture and '*' for e.p. The
    // first letter is the figure still on the start field, while mv carries the figure after the
    // move, so pawn g7 to h8 with F_QUEEN ends in Q. A promotion figure that has no letter, here
    // 7, appears as a number in brackets. A king going two files prints as castling.
    struct Case {
        const char* fen;
        const char *from, *to;
        int fig;
        bool german;
        const char* want;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3", "e2", "e4", F_PAWN, false, "Pe2 - e4 "},
        {"4k3/8/8/8/8/5p2/8/4K1N1", "g1", "f3", F_KNIGHT, false, "Ng1 : f3 "},
        {"4k3/8/8/3pP3/8/8/8/4K3", "e5", "d6", F_PAWN, false, "Pe5 * d6 "},
        {"4k3/8/8/3pP3/8/8/8/4K3", "e5", "e6", F_PAWN, false, "Pe5 - e6 "},
        {"4k2r/6P1/8/8/8/8/8/4K3", "g7", "h8", F_QUEEN, false, "Pg7 : h8Q"},
        {"4k3/P7/8/8/8/8/8/4K3", "a7", "a8", F_KNIGHT, true, "Ba7 - a8S"},
        {"4k3/P7/8/8/8/8/8/4K3", "a7", "a8", 7, false, "Pa7 - a8(7)"},
        {"4k3/8/8/8/8/8/8/4K2R", "e1", "g1", F_KING, false, "  O - O  "},
        {"r3k3/8/8/8/8/8/8/4K3", "e8", "c8", F_KING, false, "  O-O-O  "},
        {"4k3/8/8/8/8/8/8/4KB2", "f1", "b5", F_BISHOP, true, "Lf1 - b5 "},
        {"4k3/8/8/8/8/8/8/4K3", "e1", "f1", F_KING, false, "Ke1 - f1 "},
    };
    for (const Case& c : cases) {
        place_pieces(b, c.fen);
        lang.out = c.german ? LANG_GERMAN : LANG_ENGLISH;
        EXPECT_EQ(out([&] { move_print_long(b, mv(c.from, c.to, c.fig)); }), c.want) << c.fen;
    }
    // A start field of -1 stands for no move, whatever position the board still holds from the
    // last case.
    Move null{};
    null.m_from = -1;
    EXPECT_EQ(out([&] { move_print_long(b, null); }), "(no move)");
}

TEST_F(OutputTest, InitialPositionFenLine) {
    place_pieces(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    // Bit value 1 is the right to castle on the king's side and 2 on the queen's side, so 3 grants
    // both.
    b.b_castle[0] = b.b_castle[1] = 3;
    lang.out = LANG_GERMAN;  // FEN letters stay English
    EXPECT_EQ(out([&] { fen_line(b); }),
              "FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n");
}

TEST_F(OutputTest, FenFieldsAndEnds) {
    place_pieces(b, "4k3/8/8/8/8/8/8/4K2R", 0);
    EXPECT_EQ(out([&] { fen_line(b); }), "FEN: 4k3/8/8/8/8/8/8/4K2R w - -\n");
    struct Case {
        int w, bl;
        const char* want;
    } rights[] = {{3, 3, "KQkq"}, {1, 2, "Kq"}, {2, 0, "Q"}, {0, 1, "k"}, {0, 0, "-"}};
    for (const Case& c : rights) {
        b.b_castle[0] = uint8_t(c.w);
        b.b_castle[1] = uint8_t(c.bl);
        char text[8];
        char* end = fen_castle_text(b, text);
        EXPECT_STREQ(text, c.want);
        // The returned pointer stands on the terminating zero, so a caller can write the next
        // field from there.
        EXPECT_EQ(end, text + std::strlen(c.want));
    }
    char text[80];
    char* end = fen_board_text(b, text);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(end - text, 20);
    b.tomove = 1;
    fen_colour_text(b, text);
    EXPECT_STREQ(text, "b");
}

// b_ep holds the field of the pawn that has just moved two steps, but FEN names the square it
// passed. White's pawn on e4 gives e3, one row back; a black pawn on e5 with White to move gives
// e6. Undoing the move must bring back "-".
TEST_F(OutputTest, EpFieldNamesThePassedSquare) {
    place_pieces(b, "4k3/8/8/8/3p4/8/4P3/4K3", 0);
    move_exec(b, mv("e2", "e4", F_PAWN));
    char text[4];
    fen_ep_text(b, text);
    EXPECT_STREQ(text, "e3");
    move_undo(b);
    fen_ep_text(b, text);
    EXPECT_STREQ(text, "-");
    place_pieces(b, "4k3/8/8/4p3/8/8/8/4K3", 0);
    b.b_ep = int16_t(sq("e5"));
    fen_ep_text(b, text);
    EXPECT_STREQ(text, "e6");
}

TEST_F(OutputTest, PieceListsInBothLanguages) {
    place_pieces(b, "4k3/8/8/8/8/8/8/4K2R");
    EXPECT_EQ(out([&] { piece_list(b); }), "W:  Ke1 Rh1 (2)\nB:  Ke8 (1)\n");
    place_pieces(b, "4k3/4b3/8/8/8/8/8/4K2R");
    lang.out = LANG_GERMAN;
    EXPECT_EQ(out([&] { piece_list(b); }), "W:  Ke1 Th1 (2)\nS:  Ke8 Le7 (2)\n");
}

TEST_F(OutputTest, PieceListLeavesABlankForACapturedPiece) {
    // Capture the rook: black slot 1 is now empty.
    Board c;
    place_pieces(c, "4k3/8/8/8/8/8/8/4KRr1");
    move_exec(c, mv("f1", "g1", F_ROOK));
    // The captured rook's slot still prints its separating blank, hence two blanks before "(1)".
    EXPECT_EQ(out([&] { piece_list(c); }), "W:  Ke1 Rg1 (2)\nB:  Ke8  (1)\n");
}

}  // namespace
