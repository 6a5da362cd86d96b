// Empty-board distances of the goal bound in help play, all built at
// compile time: how many moves a piece needs to stand on a square, and to
// attack one, on a board with no other piece.  A piece never needs fewer
// of its own moves on the real board (other pieces only block it, and a
// capture it makes is a move it counts), so each distance is a lower
// bound of the moves it needs there.
//
// Squares are 0 = a1 .. 63 = h8.  A unit is a figure, the pawns apart by
// colour: 0 white pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king,
// 6 black pawn.  A pawn steps forward (two from its start rank) and
// diagonally forward (a capture, e.p. included); reaching the last rank it
// promotes, and the promoted piece goes on with its own distance.  A
// bishop never reaches the squares of the other colour: GOAL_FAR.
#pragma once
#include <array>
#include <cstdint>

#include "board/board.h"

constexpr int GOAL_UNITS = 7;
constexpr int U_BLACK_PAWN = 6;
constexpr uint8_t GOAL_FAR = 99;  // never, on an empty board
// The reach sets below keep the distances 0..GOAL_LEVELS-1; no finite
// distance is larger (checked below), so the last set holds every square
// a unit can ever reach.
constexpr int GOAL_LEVELS = 8;
// The row of a reach table that holds c moves: the last row holds every
// square reached in more.
constexpr int goal_level(int c) { return c < GOAL_LEVELS - 1 ? c : GOAL_LEVELS - 1; }

constexpr int goal_unit(int fig, int colour) {
    return fig == F_PAWN && colour == C_BLACK ? U_BLACK_PAWN : fig;
}

using Bits64 = uint64_t;
constexpr Bits64 square_bit(int s) { return Bits64(1) << s; }
using AttackTable = std::array<std::array<Bits64, 64>, GOAL_UNITS>;
using ReachTable = std::array<std::array<std::array<Bits64, GOAL_LEVELS>, 64>, GOAL_UNITS>;

namespace goal_detail {

constexpr int iabs(int x) { return x < 0 ? -x : x; }
constexpr int imax(int a, int b) { return a > b ? a : b; }
constexpr int imin(int a, int b) { return a < b ? a : b; }
constexpr int sx(int s) { return s & 7; }
constexpr int sy(int s) { return s >> 3; }
constexpr int cheb(int s, int t) { return imax(iabs(sx(s) - sx(t)), iabs(sy(s) - sy(t))); }
constexpr bool on_board(int x, int y) { return x >= 0 && x < 8 && y >= 0 && y < 8; }
constexpr bool same_diagonal(int s, int t) { return iabs(sx(s) - sx(t)) == iabs(sy(s) - sy(t)); }
constexpr bool same_line(int s, int t) {
    return sx(s) == sx(t) || sy(s) == sy(t) || same_diagonal(s, t);
}
constexpr bool light(int s) { return ((sx(s) + sy(s)) & 1) != 0; }
constexpr int knight_dx[8] = {1, 2, 2, 1, -1, -2, -2, -1};
constexpr int knight_dy[8] = {2, 1, -1, -2, -2, -1, 1, 2};

// Pawn moves of colour c from s to t as a pawn (t before the last rank,
// or on it: the promoting step).
constexpr int pawn_steps(int c, int s, int t) {
    const int fwd = c == C_WHITE ? sy(t) - sy(s) : sy(s) - sy(t);
    const int start = c == C_WHITE ? 1 : 6, home = c == C_WHITE ? 0 : 7;
    if (sy(s) == home || sy(s) == 7 - home) return GOAL_FAR;  // no pawn stands there
    if (s == t) return 0;
    const int side = iabs(sx(t) - sx(s));
    if (fwd <= 0 || side > fwd) return GOAL_FAR;
    // The double step saves one move when two ranks go by without a side step.
    if (sy(s) == start && fwd >= 2 && side <= fwd - 2) return fwd - 1;
    return fwd;
}

constexpr std::array<std::array<uint8_t, 64>, 64> knight_occ() {
    std::array<std::array<uint8_t, 64>, 64> t{};
    for (int s = 0; s < 64; ++s) {
        for (auto& x : t[s]) x = GOAL_FAR;
        int queue[64] = {}, head = 0, tail = 0;
        t[s][s] = 0;
        queue[tail++] = s;
        while (head < tail) {
            const int p = queue[head++];
            for (int n = 0; n < 8; ++n) {
                const int x = sx(p) + knight_dx[n], y = sy(p) + knight_dy[n];
                if (!on_board(x, y) || t[s][x + 8 * y] != GOAL_FAR) continue;
                t[s][x + 8 * y] = uint8_t(t[s][p] + 1);
                queue[tail++] = x + 8 * y;
            }
        }
    }
    return t;
}

constexpr uint8_t line_occ(int u, int s, int t) {
    if (s == t) return 0;
    switch (u) {
        case F_BISHOP: return same_diagonal(s, t) ? 1 : light(s) == light(t) ? 2 : GOAL_FAR;
        case F_ROOK: return sx(s) == sx(t) || sy(s) == sy(t) ? 1 : 2;
        case F_QUEEN: return same_line(s, t) ? 1 : 2;
        default: return uint8_t(cheb(s, t));  // king
    }
}

// Does unit u on e attack t on an empty board?
constexpr bool attacks(int u, int e, int t) {
    if (e == t) return false;
    const int dx = sx(t) - sx(e), dy = sy(t) - sy(e);
    switch (u) {
        case 0: return dy == 1 && iabs(dx) == 1;
        case U_BLACK_PAWN: return dy == -1 && iabs(dx) == 1;
        case F_KNIGHT: return (iabs(dx) == 1 && iabs(dy) == 2) || (iabs(dx) == 2 && iabs(dy) == 1);
        case F_BISHOP: return same_diagonal(e, t);
        case F_ROOK: return dx == 0 || dy == 0;
        case F_QUEEN: return same_line(e, t);
        default: return cheb(e, t) == 1;
    }
}

// A piece (not a pawn) that attacks t from nowhere yet: one move onto a
// line or a square from which it attacks t, or two.  The bishop's one
// move is to where one of its diagonals crosses one of t's.
constexpr uint8_t line_att(int u, int s, int t) {
    if (s != t && attacks(u, s, t)) return 0;
    switch (u) {
        case F_BISHOP: {
            if (light(s) != light(t)) return GOAL_FAR;
            if (s == t) return 1;
            const int a = sx(s) - sy(s), c = sx(t) + sy(t);  // s's rising, t's falling diagonal
            const int a2 = sx(t) - sy(t), c2 = sx(s) + sy(s);
            const bool cross1 = on_board((a + c) / 2, (c - a) / 2);
            const bool cross2 = on_board((a2 + c2) / 2, (c2 - a2) / 2);
            return cross1 || cross2 ? 1 : 2;
        }
        case F_ROOK:
        case F_QUEEN: return 1;
        default: return s == t ? 1 : uint8_t(cheb(s, t) - 1);  // king
    }
}

using Dist64 = std::array<std::array<uint8_t, 64>, 64>;
using Reach64 = std::array<std::array<Bits64, GOAL_LEVELS>, 64>;

// One table per unit and kind: each is one constant evaluation, small
// enough for the compilers' step limits.
constexpr Dist64 make_occ(int u) {
    Dist64 r{};
    const auto kn = u == F_KNIGHT ? knight_occ() : Dist64{};
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t) r[s][t] = u == F_KNIGHT ? kn[s][t] : line_occ(u, s, t);
    return r;
}

constexpr Dist64 make_att(int u, const Dist64& occ) {
    Dist64 r{};
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t) {
            if (u != F_KNIGHT) {
                r[s][t] = line_att(u, s, t);
                continue;
            }
            uint8_t a = GOAL_FAR;
            for (int n = 0; n < 8; ++n) {
                const int x = sx(t) + knight_dx[n], y = sy(t) + knight_dy[n];
                if (on_board(x, y)) a = uint8_t(imin(a, occ[s][x + 8 * y]));
            }
            r[s][t] = a;
        }
    return r;
}

inline constexpr Dist64 occ_knight = make_occ(F_KNIGHT), occ_bishop = make_occ(F_BISHOP),
                        occ_rook = make_occ(F_ROOK), occ_queen = make_occ(F_QUEEN),
                        occ_king = make_occ(F_KING);
inline constexpr Dist64 att_knight = make_att(F_KNIGHT, occ_knight),
                        att_bishop = make_att(F_BISHOP, occ_bishop),
                        att_rook = make_att(F_ROOK, occ_rook),
                        att_queen = make_att(F_QUEEN, occ_queen),
                        att_king = make_att(F_KING, occ_king);

// What a pawn may become on a square p of the last rank: the best of the
// four figures, to stand on t (occupy) or to attack it.
constexpr Dist64 make_promoted(bool occupy) {
    const Dist64* figs[4] = {occupy ? &occ_knight : &att_knight, occupy ? &occ_bishop : &att_bishop,
                             occupy ? &occ_rook : &att_rook, occupy ? &occ_queen : &att_queen};
    Dist64 r{};
    for (int p = 0; p < 64; ++p)
        for (int t = 0; t < 64; ++t) {
            uint8_t best = GOAL_FAR;
            for (const Dist64* f : figs) best = uint8_t(imin(best, (*f)[p][t]));
            r[p][t] = best;
        }
    return r;
}
inline constexpr Dist64 promoted_occ = make_promoted(true), promoted_att = make_promoted(false);

constexpr Dist64 make_pawn(int c, bool occupy) {
    const int last = c == C_WHITE ? 7 : 0, back = c == C_WHITE ? -1 : 1;
    const Dist64& after = occupy ? promoted_occ : promoted_att;
    Dist64 r{};
    for (int s = 0; s < 64; ++s) {
        int to_last[8] = {};  // steps to each square of the last rank
        for (int x = 0; x < 8; ++x) to_last[x] = pawn_steps(c, s, x + 8 * last);
        for (int t = 0; t < 64; ++t) {
            int best = GOAL_FAR;
            if (occupy && sy(t) != last) best = pawn_steps(c, s, t);
            for (int dx = -1; !occupy && dx <= 1; dx += 2) {
                const int x = sx(t) + dx, y = sy(t) + back;
                if (on_board(x, y) && y != last) best = imin(best, pawn_steps(c, s, x + 8 * y));
            }
            for (int x = 0; x < 8; ++x)
                if (to_last[x] != GOAL_FAR) best = imin(best, to_last[x] + after[x + 8 * last][t]);
            r[s][t] = uint8_t(imin(best, GOAL_FAR));
        }
    }
    return r;
}
inline constexpr Dist64 occ_white_pawn = make_pawn(C_WHITE, true),
                        att_white_pawn = make_pawn(C_WHITE, false),
                        occ_black_pawn = make_pawn(C_BLACK, true),
                        att_black_pawn = make_pawn(C_BLACK, false);

// The tables by unit (a switch, not a table of pointers: pointers would
// need relocation at start-up).
constexpr const Dist64& occ_of(int u) {
    switch (u) {
        case 0: return occ_white_pawn;
        case F_KNIGHT: return occ_knight;
        case F_BISHOP: return occ_bishop;
        case F_ROOK: return occ_rook;
        case F_QUEEN: return occ_queen;
        case F_KING: return occ_king;
        default: return occ_black_pawn;
    }
}
constexpr const Dist64& att_of(int u) {
    switch (u) {
        case 0: return att_white_pawn;
        case F_KNIGHT: return att_knight;
        case F_BISHOP: return att_bishop;
        case F_ROOK: return att_rook;
        case F_QUEEN: return att_queen;
        case F_KING: return att_king;
        default: return att_black_pawn;
    }
}

constexpr Reach64 make_reach(const Dist64& dist) {
    Reach64 r{};
    for (int s = 0; s < 64; ++s) {
        for (int t = 0; t < 64; ++t)
            if (dist[s][t] < GOAL_LEVELS) r[s][dist[s][t]] |= Bits64(1) << t;
        for (int c = 1; c < GOAL_LEVELS; ++c) r[s][c] |= r[s][c - 1];
    }
    return r;
}

constexpr ReachTable make_reach_table(const Dist64& (*dist)(int)) {
    ReachTable r{};
    for (int u = 0; u < GOAL_UNITS; ++u) r[u] = make_reach(dist(u));
    return r;
}

constexpr AttackTable make_attacks() {
    AttackTable r{};
    for (int u = 0; u < GOAL_UNITS; ++u)
        for (int e = 0; e < 64; ++e)
            for (int t = 0; t < 64; ++t)
                if (attacks(u, e, t)) r[u][e] |= Bits64(1) << t;
    return r;
}

constexpr int largest_finite(const Dist64& (*dist)(int)) {
    int m = 0;
    for (int u = 0; u < GOAL_UNITS; ++u)
        for (const auto& row : dist(u))
            for (uint8_t x : row)
                if (x != GOAL_FAR) m = imax(m, x);
    return m;
}

}  // namespace goal_detail

// goal_occ(u, s, t): moves unit u on s needs to stand on t; goal_att: to
// attack t (a piece on t must first leave it).
constexpr int goal_occ(int u, int s, int t) { return goal_detail::occ_of(u)[s][t]; }
constexpr int goal_att(int u, int s, int t) { return goal_detail::att_of(u)[s][t]; }

// The same as sets: goal_occ_within[u][s][c] holds the squares u on s can
// stand on within c moves, goal_att_within those it can attack.
inline constexpr ReachTable goal_occ_within = goal_detail::make_reach_table(goal_detail::occ_of);
inline constexpr ReachTable goal_att_within = goal_detail::make_reach_table(goal_detail::att_of);
// goal_attacks[u][e]: the squares u on e attacks on an empty board.
inline constexpr AttackTable goal_attacks = goal_detail::make_attacks();

static_assert(goal_detail::largest_finite(goal_detail::occ_of) < GOAL_LEVELS &&
              goal_detail::largest_finite(goal_detail::att_of) < GOAL_LEVELS);
// Knight a1-h8 in six; bishop a1 onto h1's colour never, to attack c1 via b2.
static_assert(goal_occ(F_KNIGHT, 0, 63) == 6 && goal_occ(F_BISHOP, 0, 7) == GOAL_FAR);
static_assert(goal_att(F_BISHOP, 0, 2) == 1 && goal_att(F_ROOK, 0, 0) == 1);
// White pawn e2: e4 in one, f4 in two, and it attacks d8 from e7 in four.
// White pawn h2 to attack a8: it queens on h8 or g8 (five moves).
static_assert(goal_occ(0, 12, 28) == 1 && goal_occ(0, 12, 29) == 2 && goal_att(0, 12, 59) == 4 &&
              goal_att(0, 15, 56) == 5);
