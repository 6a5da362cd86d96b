// The mate-move generator: the legal moves of the side to move that may
// give mate at once, found from a flight-square analysis of the opposing
// king and the table of which pieces can control which king-area squares.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>

#include "board/board.h"
#include "board/tables.h"
#include "movegen/movelist.h"

// Fills the list with the mate candidates of the side to move and returns
// 1 when there is at least one.  Every move that mates is among them, and
// every candidate is legal.  The board is only read.
int move1gen(const Board& b, Movelist& l);

// 1 when the piece of the side to move on `field` is pinned to its king.
int is_pinned(const Board& b, int field);

// The generator counts into the board's counters (m1g, board/move_counters.h).

// King-area squares: bit k (0..7) = K + dir_tab[k], bit 8 = K itself.
constexpr unsigned AREA_K = 1u << 8;

// mate_pat[P]: for a set P of king-area squares, which figures can control
// every square of P from one field, and from where.  mp_cnt[f] is the
// number of relative positions r (field - K) listed in mp_pos[f], in
// ascending order, or -1 when P is empty or more than 8 positions qualify
// (the generator then scans).  Bit f of mp_figs is set when mp_cnt[f] != 0.
struct MatePat {
    uint8_t mp_figs;
    int8_t mp_cnt[6];
    int8_t mp_pos[6][8];
};

namespace mate_pat_detail {

constexpr int king_step_adjacent(int r) {
    for (int k = 0; k < 8; ++k)
        if (r == dir_tab[k]) return 1;
    return 0;
}

// Area squares a piece of figure f (pawn: colour c) on K + r attacks on an
// empty board with K empty.  Pawns are taken with one colour's pattern.
constexpr unsigned cover(int f, int c, int r) {
    if (r == 0) return 0;
    if (f == F_PAWN) {
        unsigned bits = 0;
        for (int a = 0; a < 2; ++a) {
            const int t = r + pawn_att[c][a];  // attacked square relative to K
            if (t == 0) bits |= AREA_K;
            for (int k = 0; k < 8; ++k)
                if (t == dir_tab[k]) bits |= 1u << k;
        }
        return bits;
    }
    if (f == F_KING && king_step_adjacent(r)) return 0;
    return area_bits(f, r);
}

constexpr std::array<MatePat, 512> make_mate_pat() {
    std::array<MatePat, 512> t{};
    int cnt[512][6] = {};
    for (int f = 0; f < 6; ++f)
        for (int r = -119; r <= 119; ++r) {
            // Every non-empty subset of what the piece covers from r lists r;
            // the pawn's two colours cover disjoint sets, so r is listed once.
            for (int c = 0; c < (f == F_PAWN ? 2 : 1); ++c) {
                const unsigned cv = cover(f, c, r);
                for (unsigned p = cv; p != 0; p = (p - 1) & cv) {
                    if (cnt[p][f] < 8) t[p].mp_pos[f][cnt[p][f]] = int8_t(r);
                    ++cnt[p][f];
                }
            }
        }
    for (int p = 0; p < 512; ++p) {
        unsigned figs = 0;
        for (int f = 0; f < 6; ++f) {
            const int n = (p == 0 || cnt[p][f] > 8) ? -1 : cnt[p][f];
            t[p].mp_cnt[f] = int8_t(n);
            if (n != 0) figs |= 1u << f;
            if (n < 0)
                for (auto& x : t[p].mp_pos[f]) x = 0;
        }
        t[p].mp_figs = uint8_t(figs);
    }
    return t;
}

}  // namespace mate_pat_detail

inline constexpr std::array<MatePat, 512> mate_pat = mate_pat_detail::make_mate_pat();

namespace mate_pat_detail {
constexpr bool pos_are(const MatePat& m, int f, std::initializer_list<int> want) {
    if (m.mp_cnt[f] != int(want.size())) return false;
    int i = 0;
    for (int r : want)
        if (m.mp_pos[f][i++] != r) return false;
    return true;
}
constexpr unsigned E = 1u << 0, W = 1u << 1, N = 1u << 2, S = 1u << 3;
}  // namespace mate_pat_detail

// P = {K+1}
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E], F_PAWN, {-16, -14, 16, 18}));
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E], F_KNIGHT,
                                       {-32, -30, -17, -13, 15, 19, 32, 34}));
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E], F_KING, {-14, 2, 18}));
static_assert(mate_pat[mate_pat_detail::E].mp_cnt[F_BISHOP] == -1 &&
              mate_pat[mate_pat_detail::E].mp_cnt[F_ROOK] == -1 &&
              mate_pat[mate_pat_detail::E].mp_cnt[F_QUEEN] == -1);
// P = {K+1, K-1}
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E | mate_pat_detail::W], F_PAWN,
                                       {-16, 16}));
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E | mate_pat_detail::W], F_KNIGHT,
                                       {-32, 32}));
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E | mate_pat_detail::W], F_BISHOP,
                                       {-16, 16}));
static_assert(mate_pat[mate_pat_detail::E | mate_pat_detail::W].mp_cnt[F_ROOK] == -1 &&
              mate_pat[mate_pat_detail::E | mate_pat_detail::W].mp_cnt[F_QUEEN] == -1 &&
              mate_pat[mate_pat_detail::E | mate_pat_detail::W].mp_cnt[F_KING] == 0);
// P = {K+1, K+16}: a rook only from K+17.
static_assert(mate_pat_detail::pos_are(mate_pat[mate_pat_detail::E | mate_pat_detail::N], F_ROOK,
                                       {17}));
// P = the four orthogonal neighbours: no single piece.
static_assert(
    mate_pat[mate_pat_detail::E | mate_pat_detail::W | mate_pat_detail::N | mate_pat_detail::S]
        .mp_figs == 0);
// The empty set allows every figure and lists nothing.
static_assert(mate_pat[0].mp_figs == 63 && mate_pat[0].mp_cnt[F_KNIGHT] == -1);
