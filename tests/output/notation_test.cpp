// Short and long move texts on small positions.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

#include "../support/board_setup.h"
#include "../support/capture.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "board/names.h"
#include "ground/options.h"
#include "movegen/movelist.h"
#include "output/notation.h"

namespace {

using ts::sq;

// Kings first, then by figure: the order in which the program's own set-up
// hands out the piece indices.
void place(Board& b, const char* fen, int tomove, int ep_pawn = -1) {
    ts::place_pieces(b, fen, tomove, ts::Order::by_figure);
    // The value is the field the double-stepped pawn stands on, not the field behind it where the
    // capturing pawn lands: the e.p. rows give d5 here and move e5 to d6.
    b.b_ep = int16_t(ep_pawn);
}

// Builds the move by hand, without the generator and without a check that it is legal. Figure and
// piece index are read from the start field, so place has to run first and a piece has to stand
// there. With a promotion m_fig is the new figure while m_idx stays that of the pawn.
Move make_move(const Board& b, const char* from, const char* to, int promo = -1, int attr = 0) {
    Move m{};
    m.m_from = int16_t(sq(from));
    m.m_to = int16_t(sq(to));
    m.m_fig = int8_t(promo >= 0 ? promo : b.b_f[m.m_from].f_f);
    m.m_idx = b.b_f[m.m_from].f_idx;
    m.m_attr = uint8_t(attr);
    return m;
}

// Sets the output language for one scope. The initialiser of saved runs before the constructor's
// body, so it still sees the old value.
struct LangGuard {
    int saved = lang.out;
    explicit LangGuard(int l) { lang.out = l; }
    ~LangGuard() { lang.out = saved; }
};

struct TextCase {
    const char* name;
    // Piece placement only; the side to move and the e.p. pawn come from the fields beside it.
    const char* fen;
    int tomove;
    const char* ep;  // field of the pawn that just double-stepped, or null
    const char* from;
    const char* to;
    int promo;  // -1: no promotion
    int attr;   // check attributes already in the move
    // Becomes lang.out and is independent of the flags: the row with English letters under German
    // output has 1 here together with EN6 and still wants Nxc3.
    int out_lang;
    int flags;
    const char* want;
};

// The 6 and 7 are the widths the text may take. A capture with promotion and mate needs 7
// characters, exd8=Q#, so EN7 keeps it whole, while EN6 has to give up the = and wants the 6
// characters exd8Q#.
constexpr int EN6 = NF_SHORT6_EN, EN7 = NF_SHORT7_EN, DE6 = NF_SHORT6_DE, DE7 = NF_SHORT7_DE;

// Rooks a1/h1 share the rank, a1/a7 the file; the knights b1, b3, f1 all
// reach d2, one rival on the mover's file and one on its rank.
const TextCase text_cases[] = {
    {"rival on rank gives file", "4k3/8/8/8/8/8/4K3/R6R", 0, nullptr, "a1", "d1", -1, 0, 2, EN6,
     "Rad1"},
    {"rival on file gives rank", "4k3/R7/8/8/8/8/8/R3K3", 0, nullptr, "a1", "a4", -1, 0, 2, EN6,
     "R1a4"},
    {"rivals on file and rank give both", "4k3/8/8/8/8/1N6/8/1N2KN2", 0, nullptr, "b1", "d2", -1, 0,
     2, EN6, "Nb1d2"},
    {"no rival no origin", "4k3/8/8/8/8/8/2N5/4K3", 0, nullptr, "c2", "d4", -1, 0, 2, EN6, "Nd4"},
    {"rival off both lines gives file", "4k3/8/4N3/8/8/8/2N5/4K3", 0, nullptr, "c2", "d4", -1, 0, 2,
     EN6, "Ncd4"},
    {"pinned rival still counts", "4k3/8/8/8/8/8/8/1NrNK3", 0, nullptr, "b1", "c3", -1, 0, 2, EN6,
     "Nbc3"},
    {"other figure is no rival", "4k3/8/8/8/8/8/8/R2QK3", 0, nullptr, "a1", "c1", -1, 0, 2, EN6,
     "Rc1"},
    {"piece capture", "4k3/8/8/8/8/2p5/8/1N2K3", 0, nullptr, "b1", "c3", -1, 0, 2, EN6, "Nxc3"},
    {"pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3", 0, nullptr, "e4", "d5", -1, 0, 2, EN6, "exd5"},
    {"pawn push", "4k3/8/8/8/8/8/4P3/4K3", 0, nullptr, "e2", "e4", -1, 0, 2, EN6, "e4"},
    {"promotion", "8/4P3/8/k7/8/8/8/4K3", 0, nullptr, "e7", "e8", F_QUEEN, 0, 2, EN6, "e8=Q"},
    {"capture promotion mate width 7", "3r3k/4P1pp/8/8/8/8/8/K7", 0, nullptr, "e7", "d8", F_QUEEN,
     0, 2, EN7, "exd8=Q#"},
    {"width 6 drops = first", "3r3k/4P1pp/8/8/8/8/8/K7", 0, nullptr, "e7", "d8", F_QUEEN, 0, 2, EN6,
     "exd8Q#"},
    {"queen mate", "6rk/6p1/8/8/8/8/8/K3Q3", 0, nullptr, "e1", "h4", -1, 0, 2, EN6, "Qh4#"},
    {"check without mate", "7k/8/8/8/8/8/8/K3Q3", 0, nullptr, "e1", "e8", -1, 0, 2, EN6, "Qe8+"},
    {"e.p. capture", "4k3/8/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 2, EN7, "exd6ep"},
    {"e.p. with check width 7", "8/4k3/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 2, EN7,
     "exd6ep+"},
    {"SAN e.p. capture", "4k3/8/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 2, NF_SAN, "exd6"},
    {"SAN e.p. with mate", "3rkr2/5p2/1N6/3pP3/8/8/8/K3R3", 0, "d5", "e5", "d6", -1, 0, 1, NF_SAN,
     "exd6#"},
    {"e.p. with check width 6 drops ep", "8/4k3/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 2,
     EN6, "exd6+"},
    {"width 6 drops the capture mark", "8/8/8/8/2k5/1N6/3b4/1N2KN2", 0, nullptr, "b1", "d2", -1, 0,
     2, EN6, "Nb1d2+"},
    {"width 7 keeps it", "8/8/8/8/2k5/1N6/3b4/1N2KN2", 0, nullptr, "b1", "d2", -1, 0, 2, EN7,
     "Nb1xd2+"},
    {"German knight capture", "4k3/8/8/8/8/2p5/8/1N2K3", 0, nullptr, "b1", "c3", -1, 0, 1, DE6,
     "Sc3:"},
    {"German pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3", 0, nullptr, "e4", "d5", -1, 0, 1, DE6,
     "ed5"},
    {"German promotion", "8/4P3/8/k7/8/8/8/4K3", 0, nullptr, "e7", "e8", F_QUEEN, 0, 1, DE6, "e8D"},
    {"German check from given attributes", "6rk/6p1/8/8/8/8/8/K3Q3", 0, nullptr, "e1", "h4", -1, 1,
     1, DE6, "Dh4+"},
    {"German ignores an unmarked check", "6rk/6p1/8/8/8/8/8/K3Q3", 0, nullptr, "e1", "h4", -1, 0, 1,
     DE6, "Dh4"},
    {"German e.p.", "4k3/8/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 1, DE7, "ed6ep"},
    {"German capture promotion width 7", "3r3k/4P1pp/8/8/8/8/8/K7", 0, nullptr, "e7", "d8", F_QUEEN,
     9, 1, DE7, "ed8D+"},
    {"English letters under German output", "4k3/8/8/8/8/2p5/8/1N2K3", 0, nullptr, "b1", "c3", -1,
     0, 1, EN6, "Nxc3"},
    {"black pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3", 1, nullptr, "d5", "e4", -1, 0, 2, EN6,
     "dxe4"},
    {"flags 0 colon after", "4k3/8/8/3p4/4P3/2p5/8/1N2K3", 0, nullptr, "b1", "c3", -1, 0, 2, 0,
     "Nc3:"},
    {"x after without 0x2", "4k3/8/8/8/8/2p5/8/1N2K3", 0, nullptr, "b1", "c3", -1, 0, 2, NF_CAPT_X,
     "Nc3x"},
    {"pawn mark only with 0x4", "4k3/8/8/3p4/4P3/8/8/4K3", 0, nullptr, "e4", "d5", -1, 0, 2,
     NF_CAPT_X | NF_CAPT_BEFORE, "ed5"},
    {"e.p. star mark", "4k3/8/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 2,
     NF_PAWN_CAPT | NF_CAPT_BEFORE | NF_EP_STAR | NF_WIDTH7, "e*d6ep"},
    {"e.p. without ep", "4k3/8/8/3pP3/8/8/8/4K3", 0, "d5", "e5", "d6", -1, 0, 2, EN6 | NF_NO_EP,
     "exd6"},
    {"nothing droppable: cut to width", "3r3k/4P1pp/8/8/8/8/8/K7", 0, nullptr, "e7", "d8", F_QUEEN,
     0, 2,
     NF_CAPT_X | NF_CAPT_BEFORE | NF_PAWN_CAPT | NF_MATE | NF_CALC_CHECK | NF_PROMO_EQ | NF_ENGLISH,
     "exd8=Q"},
    {"only the check mark may go", "3r3k/4P1pp/8/8/8/8/8/K7", 0, nullptr, "e7", "d8", F_QUEEN, 0, 2,
     NF_CAPT_X | NF_CAPT_BEFORE | NF_PAWN_CAPT | NF_CALC_CHECK | NF_PROMO_EQ | NF_ENGLISH |
         NF_DROP_CHECK,
     "exd8=Q"},
    {"capture mark dropped before check mark", "3r3k/4P1pp/8/8/8/8/8/K7", 0, nullptr, "e7", "d8",
     F_QUEEN, 0, 2,
     NF_CAPT_X | NF_CAPT_BEFORE | NF_PAWN_CAPT | NF_CALC_CHECK | NF_PROMO_EQ | NF_ENGLISH |
         NF_DROP_CAPT | NF_DROP_CHECK,
     "ed8=Q+"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The instantiation below puts the table's tests under Notation/MoveText, so the plain
// TEST(MoveText, ...) cases form a suite of their own that does not use this fixture.
class MoveText : public testing::TestWithParam<TextCase> {};

TEST_P(MoveText, Text) {
    const TextCase& c = GetParam();
    Board b;
    place(b, c.fen, c.tomove, c.ep ? sq(c.ep) : -1);
    LangGuard g(c.out_lang);
    // Has to follow place, because the figure and the index are taken from the board.
    Move m = make_move(b, c.from, c.to, c.promo, c.attr);
    EXPECT_STREQ(move_text(b, m, c.flags), c.want);
}

// Test names may hold only letters, digits and underscores and must be unique within the suite.
// "e.p. capture" becomes e_p__capture, so two rows whose names differ only in punctuation would
// collide.
std::string case_name(const testing::TestParamInfo<TextCase>& info) {
    std::string s;
    // The cast is needed because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p) s += std::isalnum((unsigned char)*p) ? *p : '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Notation, MoveText, testing::ValuesIn(text_cases), case_name);

TEST(MoveText, NullMove) {
    Board b;
    place(b, "4k3/8/8/8/8/8/8/4K3", 0);
    Move m{};
    // Set by hand, since make_move would use the -1 as an index into the board; the zeroed Move
    // alone has 0 in both fields, not -1.
    m.m_from = -1;
    m.m_to = -1;
    for (int flags : {EN6, EN7, DE6, DE7, NF_SAN, 0}) EXPECT_STREQ(move_text(b, m, flags), "--");
}

struct CastleCase {
    const char* fen;
    const char* to;
    const char* want;
};

// The move names only the king's way from e1; the rook is not part of it. The check comes from the
// rook's new place: f1 faces the king on f8, d1 the king on d8. O-O-O+ has 6 characters and just
// fills the width of EN6.
TEST(MoveText, Castling) {
    const CastleCase cases[] = {
        {"7k/8/8/8/8/8/8/R3K2R", "g1", "O-O"},
        {"7k/8/8/8/8/8/8/R3K2R", "c1", "O-O-O"},
        {"5k2/8/8/8/8/8/8/R3K2R", "g1", "O-O+"},
        {"3k4/8/8/8/8/8/8/R3K2R", "c1", "O-O-O+"},
    };
    for (const CastleCase& c : cases) {
        Board b;
        place(b, c.fen, 0);
        // The position text carries no castling rights, so they are set here; the same value
        // serves the g1 and the c1 cases.
        b.b_castle[0] = 3;
        Move m = make_move(b, "e1", c.to);
        EXPECT_STREQ(move_text(b, m, EN6), c.want) << c.fen << " " << c.to;
        EXPECT_STREQ(move_san(b, m), c.want) << c.fen << " " << c.to;
    }
}

TEST(MoveText, SanIsEnglishWhateverTheLanguage) {
    Board b;
    place(b, "3r3k/4P1pp/8/8/8/8/8/K7", 0);
    LangGuard g(LANG_GERMAN);
    Move m = make_move(b, "e7", "d8", F_QUEEN);
    // German output is set at this point, yet the text keeps the Q, where the German promotion row
    // wants e8D.
    EXPECT_STREQ(move_san(b, m), "exd8=Q#");
    EXPECT_EQ(notation_short6(), NF_SHORT6_DE);
    EXPECT_EQ(notation_short7(), NF_SHORT7_DE);
    // The two functions follow lang.out at each call. The guard still holds the value from before
    // the test, so this direct change is undone as well.
    lang.out = LANG_ENGLISH;
    EXPECT_EQ(notation_short6(), NF_SHORT6_EN);
    EXPECT_EQ(notation_short7(), NF_SHORT7_EN);
}

// The mate test plays the move on a copy; neither the board nor its trace
// may show it afterwards.
TEST(MoveText, MateTestLeavesBoardAndTrace) {
    Board b;
    place(b, "3r3k/4P1pp/8/8/8/8/8/K7", 0);
    ExecTrace trace;
    trace.level = 5;
    b.trace = &trace;
    // Taken after the trace is attached, so that both boards hold the same pointer, and before
    // move_text, so that a change it leaves behind shows in the comparison.
    Board before = b;
    Move m = make_move(b, "e7", "d8", F_QUEEN);
    const char* t = nullptr;
    // The mate mark makes move_text try the move out. Running it under the capture shows whether
    // the attached trace printed anything meanwhile.
    const std::string printed = ts::capture_stdout([&] { t = move_text(b, m, EN7); });
    EXPECT_EQ(trace.nest, 0);
    EXPECT_STREQ(t, "exd8=Q#");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::memcmp(&before, &b, offsetof(Board, history)), 0);  // a copy has no history
}

TEST(MoveCheckAttr, ReplacesLowBitsKeepsAnswered) {
    Board b;
    place(b, "7k/8/8/8/8/8/8/K3Q3", 0);
    // Qe8 checks the king on h8 without mating it, so the old 2 gives way to 1 while 16 stays: 18
    // goes in and 17 comes out. The quiet Qd1 below loses its old 4 and ends at 0.
    Move check = make_move(b, "e1", "e8", -1, 16 | 2);
    move_check_attr(b, check);
    EXPECT_EQ(check.m_attr, 16 | 1);
    Move quiet = make_move(b, "e1", "d1", -1, 4);
    move_check_attr(b, quiet);
    EXPECT_EQ(quiet.m_attr, 0);
}

TEST(MovelistPrint, LinkedOrderOneLineEach) {
    Board b;
    place(b, "4k3/8/8/8/8/8/8/R3K2R", 0);
    Movelist l;
    ml_clear(l);
    l.slots[0] = make_move(b, "a1", "a2");
    l.slots[1] = make_move(b, "h1", "h2");
    l.slots[2] = Move{};
    l.slots[2].m_from = -1;
    l.slots[2].m_to = -1;
    l.ml_end = l.slots + 3;
    // The links run through slots 1, 2 and 0, unlike the storage order, so output that walked the
    // array would start with the a1 rook and fail.
    l.ml_first = &l.slots[1];
    l.slots[1].link = &l.slots[2];
    l.slots[2].link = &l.slots[0];
    l.slots[0].link = nullptr;
    EXPECT_EQ(ts::capture_stdout([&] { movelist_print(b, l); }),
              "\tRh1 - h2 \n\t(no move)\n\tRa1 - a2 \n");

    ml_clear(l);
    EXPECT_EQ(ts::capture_stdout([&] { movelist_print(b, l); }), "");
}

// The key moves as one SAN text, in list order: only whole moves that fit
// the buffer, with the terminating zero counted.
TEST(MovelistSanText, WholeMovesInLinkedOrderWithinTheCapacity) {
    Board b;
    place(b, "4k3/8/8/8/8/8/8/R3K2R", 0);
    Movelist l;
    ml_clear(l);
    l.slots[0] = make_move(b, "a1", "a8");
    l.slots[1] = make_move(b, "h1", "h8");
    l.slots[2] = make_move(b, "e1", "g1", F_KING);
    l.ml_end = l.slots + 3;
    l.ml_first = &l.slots[2];
    l.slots[2].link = &l.slots[0];
    l.slots[0].link = &l.slots[1];
    l.slots[1].link = nullptr;
    struct Case {
        size_t cap;
        const char* want;
    };
    const Case cases[] = {
        {64, "O-O Ra8+ Rh8+"},
        {14, "O-O Ra8+ Rh8+"},  // exactly the text and its zero
        {13, "O-O Ra8+"},       // the last move no longer fits whole
        {4, "O-O"},
        {3, ""},
        {1, ""},
    };
    // The three moves are texts for one and the same position and are not played one after the
    // other: Rh8+ starts from h1 although O-O stands before it. The full text has 13 characters
    // and needs 14 bytes with its zero; O-O alone needs 4, so a capacity of 3 leaves it empty.
    for (const Case& c : cases) {
        char out[64];
        // Leaves no zero in the buffer, so the comparison can only succeed if the function writes
        // the terminating zero itself.
        std::memset(out, 'x', sizeof out);
        movelist_san_text(b, l, out, c.cap);
        EXPECT_STREQ(out, c.want) << c.cap;
    }
    ml_clear(l);
    // Old content shows that an empty list still writes an empty text.
    char out[8] = "junk";
    movelist_san_text(b, l, out, sizeof out);
    EXPECT_STREQ(out, "");
}

}  // namespace
