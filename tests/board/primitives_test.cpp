// put_piece / take_piece / swap_piece keep the attack sets exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "board/board.h"
#include "board/history.h"
#include "board/tables.h"
#include "board_fixture.h"

using namespace bt;

namespace {

// Caller-side updates around the primitives (what move execution does).
void put(Board& b, int colour, int fig, int idx, int fld) {
    // put_piece is called last because it works from the field number alone: colour, figure and
    // index must already be on the field.
    Field& x = b.b_f[fld];
    x.f_c = int8_t(colour);
    x.f_f = int8_t(fig);
    x.f_idx = int8_t(idx);
    b.piece[idx] = int16_t(fld);
    put_piece(b, fld);
}
void take(Board& b, int fld) {
    // Reverse order to put: take_piece must still find the figure and its index on the field. The
    // index stays readable afterwards, which the next line needs to free the slot.
    take_piece(b, fld);
    b.piece[b.b_f[fld].f_idx] = -1;
    b.b_f[fld].f_c = C_EMPTY;
    b.b_f[fld].f_f = F_NONE;
}
void swap(Board& b, int fld, int idx, int colour, int fig) {
    // The primitive runs while the old piece is still on the field and gets the new one as
    // arguments.
    swap_piece(b, fld, idx, colour, fig);
    // The old slot is freed before the new one is filled. In a promotion both are the same slot,
    // and the other order would leave it at -1 with the piece still on the board.
    b.piece[b.b_f[fld].f_idx] = -1;
    b.piece[idx] = int16_t(fld);
    b.b_f[fld].f_idx = int8_t(idx);
    b.b_f[fld].f_c = int8_t(colour);
    b.b_f[fld].f_f = int8_t(fig);
}

// Rook a1 (index 1), white pawn a4, black knight a6; kings far away.
struct RookFile : ::testing::Test {
    Board b;
    int rook = 0;
    void SetUp() override {
        place_pieces(b, "7k/8/n7/8/P7/8/8/R6K");
        // The index is read back from the board, so the bit tests below don't depend on the order
        // in which the set-up hands out slots.
        rook = b.b_f[sq("a1")].f_idx;
    }
    // 'd' direct, 'i' x-ray, '.' none, for a2..a8.
    std::string file_a() const {
        // Character r - 1 stands for rank index r, so the string reads upwards from a2. A field
        // with both bits set shows as '!', which no expected string contains, so direct and x-ray
        // marks that overlap fail the comparison.
        std::string s;
        for (int r = 1; r < 8; ++r) {
            const Field& x = b.b_f[field_at(0, r)];
            bool d = x.datt >> rook & 1, i = x.iatt >> rook & 1;
            s += d && i ? '!' : d ? 'd' : i ? 'i' : '.';
        }
        return s;
    }
};

TEST_F(RookFile, XrayStopsAfterSecondPiece) {
    ASSERT_EQ(b.b_f[sq("a1")].f_f, F_ROOK);
    // The direct attack includes the first piece, a4. The x-ray starts behind it, includes the
    // second piece, a6, and ends there, leaving a7 and a8 unmarked.
    EXPECT_EQ(file_a(), "dddii..");
    EXPECT_TRUE(attacks_exact(b));
}

TEST_F(RookFile, PlacingAndLiftingOnTheLine) {
    // The cases change one piece on the rook's line and compare the whole file. With a4 lifted,
    // for example, a6 becomes the first piece: a2 to a6 are direct and a7, a8 x-ray, giving
    // "dddddii".
    struct Case {
        const char* name;
        bool lift;
        const char* field;
        const char* want;  // a2..a8
    } cases[] = {
        {"put a5: closes x-ray behind a5", false, "a5", "dddi..."},
        {"put a3: cuts the direct line", false, "a3", "ddi...."},
        {"put a2: first blocker next to the rook", false, "a2", "dii...."},
        {"put a8: beyond everything, no change", false, "a8", "dddii.."},
        {"lift a4: reopens up to the border", true, "a4",
         "ddddd"
         "ii"},
        {"lift a6: x-ray runs on to the border", true, "a6", "dddiiii"},
    };
    for (const Case& c : cases) {
        // Setting up again keeps the cases independent, since each one alters the shared board.
        // Index 18 is then a free black slot, behind the king and the knight.
        SetUp();
        if (c.lift)
            take(b, sq(c.field));
        else
            put(b, C_BLACK, F_BISHOP, 18, sq(c.field));
        EXPECT_EQ(file_a(), c.want) << c.name;
        EXPECT_TRUE(attacks_exact(b)) << c.name;
    }
}

TEST_F(RookFile, PlacedPieceOnXrayFieldKeepsOnlyTheXray) {
    put(b, C_BLACK, F_BISHOP, 18, sq("a5"));
    EXPECT_EQ(b.b_f[sq("a5")].iatt >> rook & 1, 1u);
    EXPECT_EQ(b.b_f[sq("a5")].datt >> rook & 1, 0u);
    EXPECT_EQ(b.b_f[sq("a6")].iatt >> rook & 1, 0u);
}

// Bits of one piece index over the whole array: playing fields only, and
// exactly the expected squares.
TEST(Patterns, BorderPiecesMarkPlayingFieldsOnly) {
    // Pieces near the edge have part of their pattern outside the board. A pawn on its last rank
    // has nothing left to attack, so the expected list is empty.
    struct Case {
        int colour, fig;
        const char* at;
        std::vector<const char*> attacked;
    } cases[] = {
        {C_WHITE, F_KING, "a1", {"a2", "b1", "b2"}},
        {C_BLACK, F_KING, "h8", {"g8", "g7", "h7"}},
        {C_WHITE, F_KNIGHT, "h8", {"g6", "f7"}},
        {C_WHITE, F_KNIGHT, "a1", {"b3", "c2"}},
        {C_BLACK, F_KNIGHT, "b7", {"d8", "d6", "c5", "a5"}},
        {C_WHITE, F_PAWN, "a2", {"b3"}},
        {C_BLACK, F_PAWN, "h7", {"g6"}},
        {C_WHITE, F_PAWN, "e4", {"d5", "f5"}},
        {C_WHITE, F_PAWN, "c8", {}},
        {C_BLACK, F_PAWN, "c1", {}},
    };
    for (const Case& c : cases) {
        Board b;
        board_clear(b);
        put(b, c.colour, c.fig, c.colour * 16 + 3, sq(c.at));
        // Slots 0 to 15 belong to White and 16 to 31 to Black, so a black piece in slot 3 of its
        // side owns bit 19 of the attack sets.
        const uint32_t bit = 1u << (c.colour * 16 + 3);
        std::set<int> want;
        for (const char* s : c.attacked) want.insert(sq(s));
        // Comparing whole sets finds missing and surplus marks alike. The loop also covers the
        // border fields, where both attack sets must stay zero.
        std::set<int> got;
        for (int f = 0; f < BOARD_FIELDS; ++f) {
            if (b.b_f[f].datt & bit) got.insert(f);
            EXPECT_EQ(b.b_f[f].iatt & bit, 0u) << c.at;
            if (b.b_f[f].f_c == C_BORDER) {
                EXPECT_EQ(b.b_f[f].datt | b.b_f[f].iatt, 0u) << c.at;
            }
        }
        EXPECT_EQ(got, want) << c.fig << " on " << c.at;
    }
}

TEST(Patterns, LiftingNextToPawnOrKingMakesNoXray) {
    Board b;
    // White pawn e4 and king c4 both attack d5; behind d5 the squares c6 /
    // e6 and d6 are empty.
    place_pieces(b, "7k/8/8/3n4/2K1P3/8/8/8");
    take(b, sq("d5"));
    // Lifting a blocker lengthens the lines of bishops, rooks and queens. This position has none
    // of them, so any x-ray bit would come from treating the pawn or king as a line piece.
    for (int f = 0; f < BOARD_FIELDS; ++f) EXPECT_EQ(b.b_f[f].iatt, 0u) << f;
    EXPECT_TRUE(attacks_exact(b));
}

TEST(Setup, InitialPositionPackedAndCounts) {
    Board b;
    place_pieces(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    // A nibble holds 2 * (figure + 1) + colour: a white rook is 2 * (3 + 1) + 0 = 8, a black
    // knight 2 * (1 + 1) + 1 = 5. Two neighbouring squares share a byte, the one on the lower file
    // in the low nibble.
    EXPECT_EQ(b.b_packed[0], 0x48);   // a1 rook low nibble, b1 knight high
    EXPECT_EQ(b.b_packed[1], 0xa6);   // c1 bishop 6, d1 queen 10
    EXPECT_EQ(b.b_packed[2], 0x6c);   // e1 king 12, f1 bishop 6
    EXPECT_EQ(b.b_packed[3], 0x84);   // g1 knight 4, h1 rook 8
    EXPECT_EQ(b.b_packed[31], 0x95);  // g8 black knight 5, h8 black rook 9
    EXPECT_EQ(b.b_packed[4], 0x22);   // a2, b2 white pawns
    EXPECT_EQ(b.b_fig[0], 0xff);
    EXPECT_EQ(b.b_fig[3], 0x00);
    EXPECT_EQ(b.b_bau[0][1], 0xff);
    EXPECT_EQ(b.b_bau[1][6], 0xff);
    EXPECT_EQ(b.max_piece[0], 16);
    EXPECT_EQ(b.fig_cnt[1][F_PAWN], 8);
    EXPECT_EQ(b.b_f[sq("e1")].f_idx, KING_IDX);
    EXPECT_EQ(b.b_f[sq("e8")].f_idx, 16 + KING_IDX);
    EXPECT_TRUE(derived_exact(b));
    EXPECT_TRUE(attacks_exact(b));
}

TEST(Setup, ClearedBoard) {
    Board b;
    // Filling the board with a non-zero pattern exposes members that board_clear forgets to set.
    // The two pointers are assigned after this, because the clearing resets the history through
    // its pointer and would otherwise follow a garbage address.
    std::memset(static_cast<void*>(&b), 0x5a, sizeof b);
    MoveCounters counters;
    History history;
    history.depth = 3;
    history.held = 7;
    b.counters = &counters;  // the two members the clearing keeps
    b.history = &history;
    board_clear(b);
    EXPECT_EQ(b.counters, &counters);
    EXPECT_EQ(b.history, &history);
    EXPECT_EQ(history.depth, 0);  // a new position: no move to take back
    EXPECT_EQ(history.held, 0u);
    int playing = 0;
    for (int f = 0; f < BOARD_FIELDS; ++f) {
        const Field& x = b.b_f[f];
        EXPECT_EQ(x.f_f, F_NONE);
        EXPECT_EQ(x.datt | x.iatt, 0u);
        if (x.f_c == C_EMPTY) {
            ++playing;
            // field_of64 and pos64 must be inverse to each other on the playing fields.
            EXPECT_EQ(field_of64[x.pos64], f);
        } else {
            EXPECT_EQ(x.f_c, C_BORDER);
        }
    }
    EXPECT_EQ(playing, 64);
    EXPECT_EQ(b.b_ep, -1);
    EXPECT_EQ(moves_made(b), 0);
    EXPECT_EQ(b.piece[31], -1);
    EXPECT_EQ(b.max_piece[1], 0);
}

// Random placements, removals and replacements against a recomputation.
TEST(Patterns, RandomSequencesStayExact) {
    // A fixed seed makes a failing round and step repeatable. Taking the remainder directly avoids
    // the standard distributions, whose results may differ between libraries.
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 300; ++round) {
        Board b;
        board_clear(b);
        board_add_piece(b, C_WHITE, F_KING, field_of64[pick(64)]);
        int bk;
        // Draw again until the square is empty, since the white king is already placed.
        do bk = field_of64[pick(64)];
        while (b.b_f[bk].f_c != C_EMPTY);
        board_add_piece(b, C_BLACK, F_KING, bk);
        int extra = 4 + pick(20);
        for (int k = 0; k < extra; ++k) {
            int f = field_of64[pick(64)], c = pick(2);
            if (b.b_f[f].f_c != C_EMPTY || b.max_piece[c] >= 16) continue;
            // pick(5) yields pawn to queen, so no further king appears. Positions need not be
            // legal: pawns may stand on the end ranks and the kings side by side.
            board_add_piece(b, c, pick(5), f);
        }
        ASSERT_TRUE(attacks_exact(b)) << "set-up, round " << round;
        for (int step = 0; step < 60; ++step) {
            int f = field_of64[pick(64)];
            Field& x = b.b_f[f];
            int c = pick(2), idx = -1;
            // Slot 0 is left to the king. The search stops at a free slot with a chance of one in
            // three and otherwise goes on, keeping the last one seen, so gaps between used slots
            // occur too. With all 15 taken, idx stays -1.
            for (int s = 1; s < 16; ++s)
                if (b.piece[c * 16 + s] < 0) {
                    idx = c * 16 + s;
                    if (pick(3) == 0) break;
                }
            int op;
            if (x.f_c == C_EMPTY) {
                if (idx < 0) continue;
                put(b, c, pick(5), idx, f);
                op = 0;
            } else if (x.f_f == F_KING) {
                continue;
            } else if (pick(2) == 0) {
                take(b, f);
                op = 1;
            } else {
                // Half of the swaps keep slot and colour and change just the figure; the others
                // put in a piece with a free slot, as a capture does.
                if (pick(2) == 0) idx = x.f_idx, c = x.f_c;  // promotion-like
                if (idx < 0) continue;
                swap(b, f, idx, c, pick(5));
                op = 2;
            }
            // The assertion ends the test at the first mismatch, because later steps would carry
            // the same error along.
            ASSERT_TRUE(attacks_exact(b)) << "round " << round << " step " << step << " op " << op;
        }
    }
}

// The king-area table agrees with what the primitives mark on a real board
// for a piece alone at each offset from several king squares.
TEST(AreaCover, AgreesWithBoardAttacks) {
    // The kings cover the centre, two opposite corners and a square next to the edge. No king is
    // placed on the board, so lines run on through its square.
    const char* kings[] = {"d4", "e5", "a1", "h8", "b7"};
    for (const char* ks : kings) {
        const int K = sq(ks);
        for (int fig = 0; fig < 6; ++fig)
            for (int p = 0; p < 64; ++p) {
                const int P = field_of64[p];
                const int d = P - K;
                if (d == 0) continue;
                // Neighbouring kings are left out, as they can't occur in a legal position.
                if (fig == F_KING && dir_of_diff(d) >= 0 && dir_of_diff(d) < 8 &&
                    std::abs(field_file(P) - field_file(K)) <= 1 &&
                    std::abs(field_rank(P) - field_rank(K)) <= 1)
                    continue;
                unsigned want = 0;
                // The table has no index for colour, so a pawn's entry must combine the attacks of
                // a white and a black pawn.
                for (int colour = 0; colour < (fig == F_PAWN ? 2 : 1); ++colour) {
                    Board b;
                    board_clear(b);
                    put(b, colour, fig, colour * 16 + 1, P);
                    // Bits 0 to 7 are the neighbours in the order of dir_tab; bit 8 is the king's
                    // own square.
                    for (int i = 0; i < 9; ++i) {
                        int S = i < 8 ? K + dir_tab[i] : K;
                        if (b.b_f[S].datt) want |= 1u << i;
                    }
                }
                // The table depends on the distance alone and can't know where the edge is. The
                // mask drops squares outside the board: for a king on a1 just a2, b1, b2 and a1
                // itself remain.
                unsigned mask = 0;
                for (int i = 0; i < 9; ++i) {
                    int S = i < 8 ? K + dir_tab[i] : K;
                    if (S >= 0 && S < BOARD_FIELDS && field_file(S) >= 0 && field_file(S) < 8 &&
                        field_rank(S) >= 0 && field_rank(S) < 8)
                        mask |= 1u << i;
                }
                // The distance between two playing fields lies between -119 and 119 (h8 minus a1
                // is 251 - 132), so adding 119 gives an index from 0 to 238.
                EXPECT_EQ(area_cover[fig][d + 119] & mask, want)
                    << "fig " << fig << " king " << ks << " d " << d;
            }
    }
}

}  // namespace
