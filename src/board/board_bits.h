// Bookkeeping beside the fields, shared by the set-up placement, the move
// execution and the consistency check: the occupancy bitmaps, the packed
// board, and the incremental upkeep of the attack sets (datt, iatt) behind
// put_piece, take_piece and swap_piece.  The upkeep is inline here so that
// the move execution, which knows the figure it moves, pays no call and
// no second dispatch on it.
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

// Set bits of a word.  Without a population-count instruction in the
// target, std::popcount is a call into the compiler's support library,
// which the program would have to load at start-up for it.
constexpr int bit_count(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return int((x * 0x01010101u) >> 24);
}
static_assert(bit_count(0) == 0 && bit_count(0xFFFFFFFFu) == 32 && bit_count(0x10001u) == 2);
constexpr int bit_count64(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((x * 0x0101010101010101u) >> 56);
}
static_assert(bit_count64(0) == 0 && bit_count64(~uint64_t(0)) == 64 &&
              bit_count64(uint64_t(1) << 63 | 5) == 3);

inline void occ_set(Board& b, int fld) {
    b.b_fig[field_rank(fld)] = uint8_t(b.b_fig[field_rank(fld)] | (1u << field_file(fld)));
}
inline void occ_clear(Board& b, int fld) {
    b.b_fig[field_rank(fld)] = uint8_t(b.b_fig[field_rank(fld)] & ~(1u << field_file(fld)));
}
inline void pawn_bit_set(Board& b, int colour, int fld) {
    uint8_t& x = b.b_bau[colour][field_rank(fld)];
    x = uint8_t(x | (1u << field_file(fld)));
}
inline void pawn_bit_clear(Board& b, int colour, int fld) {
    uint8_t& x = b.b_bau[colour][field_rank(fld)];
    x = uint8_t(x & ~(1u << field_file(fld)));
}
// Stores code (0 = empty) in the nibble of the field's square.  Which
// nibble follows the square's parity, which no branch predicts.
inline void packed_store(Board& b, int fld, unsigned code) {
    const int p = b.b_f[fld].pos64;
    const unsigned shift = unsigned(p & 1) * 4;
    uint8_t& x = b.b_packed[p >> 1];
    x = uint8_t((x & ~(15u << shift)) | (code << shift));
}
inline unsigned packed_read(const Board& b, int p) {
    return (b.b_packed[p >> 1] >> ((p & 1) * 4)) & 15u;
}

// Bishops, rooks and queens: the figures whose attacks run along lines.
constexpr bool is_slider(int g) { return g >= F_BISHOP && g <= F_QUEEN; }

namespace attack_upkeep {

// Adds bit to the attack pattern of a non-slider: the fields at the given
// offsets that are not border.  The bit is masked, not branched on: near
// the edge the border fields are hit irregularly, and or-ing 0 into a
// border field leaves it clear.
template <int... D>
inline void steps_set(Field* at, uint32_t bit) {
    ((at[D].datt |= bit & (0u - uint32_t(at[D].f_c != C_BORDER))), ...);
}
// Clears it again; a border field never carries a bit, so no test is needed.
template <int... D>
inline void steps_clear(Field* at, uint32_t bit) {
    ((at[D].datt &= ~bit), ...);
}

// One slider ray from `at` in direction D: datt up to and including the
// first occupied field, iatt behind it up to and including the second.
template <int D>
inline void ray_set(Field* at, uint32_t bit) {
    Field* p = at + D;
    for (; p->f_c == C_EMPTY; p += D) p->datt |= bit;
    if (p->f_c == C_BORDER) return;
    p->datt |= bit;
    for (p += D; p->f_c == C_EMPTY; p += D) p->iatt |= bit;
    if (p->f_c != C_BORDER) p->iatt |= bit;
}
// The same ray cleared: since the sets are exact, its fields are exactly
// the run of datt bits followed by the run of iatt bits, and the field
// after them carries neither.
template <int D>
inline void ray_clear(Field* at, uint32_t bit) {
    Field* p = at + D;
    for (; p->datt & bit; p += D) p->datt &= ~bit;
    for (; p->iatt & bit; p += D) p->iatt &= ~bit;
}

template <bool Set, int... D>
inline void rays(Field* at, uint32_t bit) {
    if constexpr (Set)
        (ray_set<D>(at, bit), ...);
    else
        (ray_clear<D>(at, bit), ...);
}

// Adds (Set) or clears the attack pattern of a piece of colour c and
// figure G whose bit is `bit`, standing on the field `at`, against the
// present occupation.
template <bool Set, int G>
inline void pattern_of(Field* at, int c, uint32_t bit) {
    if constexpr (G == F_PAWN) {
        if (c == C_WHITE) {
            if constexpr (Set)
                steps_set<17, 15>(at, bit);
            else
                steps_clear<17, 15>(at, bit);
        } else {
            if constexpr (Set)
                steps_set<-15, -17>(at, bit);
            else
                steps_clear<-15, -17>(at, bit);
        }
    } else if constexpr (G == F_KNIGHT) {
        if constexpr (Set)
            steps_set<14, -18, 31, -33, 33, -31, 18, -14>(at, bit);
        else
            steps_clear<14, -18, 31, -33, 33, -31, 18, -14>(at, bit);
    } else if constexpr (G == F_BISHOP) {
        rays<Set, 17, -17, -15, 15>(at, bit);
    } else if constexpr (G == F_ROOK) {
        rays<Set, 1, -1, 16, -16>(at, bit);
    } else if constexpr (G == F_QUEEN) {
        rays<Set, 1, -1, 16, -16, 17, -17, -15, 15>(at, bit);
    } else {
        static_assert(G == F_KING);
        if constexpr (Set)
            steps_set<1, -1, 16, -16, 17, -17, -15, 15>(at, bit);
        else
            steps_clear<1, -1, 16, -16, 17, -17, -15, 15>(at, bit);
    }
}

// The same for a figure g known only at run time.
template <bool Set>
inline void pattern(Field* f, int F, int c, int g, int i) {
    Field* const at = f + F;
    const uint32_t bit = 1u << i;
    switch (g) {
        case F_PAWN: pattern_of<Set, F_PAWN>(at, c, bit); return;
        case F_KNIGHT: pattern_of<Set, F_KNIGHT>(at, c, bit); return;
        case F_BISHOP: pattern_of<Set, F_BISHOP>(at, c, bit); return;
        case F_ROOK: pattern_of<Set, F_ROOK>(at, c, bit); return;
        case F_QUEEN: pattern_of<Set, F_QUEEN>(at, c, bit); return;
        case F_KING: pattern_of<Set, F_KING>(at, c, bit); return;
        default: return;
    }
}

// line_step_of_diff[d + 119]: the step dir_tab[n] along the line direction
// n = dir_of_diff(d), or 0 when d is no line offset (n > 7).
constexpr std::array<int8_t, 239> make_line_step_of_diff() {
    std::array<int8_t, 239> t{};
    for (int d = -119; d <= 119; ++d) {
        const unsigned n = unsigned(dir_of_diff(d));
        t[d + 119] = int8_t(n < 8 ? dir_tab[n] : 0);
    }
    return t;
}
inline constexpr std::array<int8_t, 239> line_step_of_diff = make_line_step_of_diff();
static_assert(line_step_of_diff[-48 + 119] == -16 && line_step_of_diff[31 + 119] == 0 &&
              line_step_of_diff[0 + 119] == 0 && line_step_of_diff[85 + 119] == 17);

// Step from the piece j toward F, when they share a line (0 otherwise).
inline int line_step_to(const Board& b, int F, int j) {
    return line_step_of_diff[F - b.piece[j] + 119];
}

// Marks the x-ray bit from p on over the empty run and on the first piece
// after it, stopping before the border.
inline void xray_to_next_piece(Field* p, int D, uint32_t bit) {
    for (; p->f_c == C_EMPTY; p += D) p->iatt |= bit;
    if (p->f_c != C_BORDER) p->iatt |= bit;
}

// F has just become occupied.  It is now the second piece on the x-ray
// lines through it, so the fields behind it drop out of those; and the
// first piece on the direct lines through it, so what was direct behind it
// becomes x-ray and what was x-ray drops out.  Only line pieces have lines:
// the other direct attackers of F are masked out before the walk instead
// of being looked up one by one.
inline void lines_closed(Board& b, int F) {
    Field* const f = b.b_f;
    for (uint32_t s = f[F].iatt; s; s &= s - 1) {
        const int j = std::countr_zero(s);
        const int D = line_step_to(b, F, j);
        if (D == 0) continue;
        const uint32_t bit = 1u << j;
        for (Field* p = f + F + D; p->iatt & bit; p += D) p->iatt ^= bit;
    }
    for (uint32_t s = f[F].datt & b.b_sliders; s; s &= s - 1) {
        const int j = std::countr_zero(s);
        const int D = line_step_to(b, F, j);
        if (D == 0) continue;
        const uint32_t bit = 1u << j;
        Field* p = f + F + D;
        for (; p->datt & bit; p += D) {
            p->datt ^= bit;
            p->iatt |= bit;
        }
        for (; p->iatt & bit; p += D) p->iatt ^= bit;
    }
}

// F is about to become empty: x-ray lines that ended on F run on to the
// next piece; direct lines that ended on F take over the old x-ray stretch
// and open a new one behind the next piece.
inline void lines_opened(Board& b, int F) {
    Field* const f = b.b_f;
    for (uint32_t s = f[F].iatt; s; s &= s - 1) {
        const int j = std::countr_zero(s);
        const int D = line_step_to(b, F, j);
        if (D == 0) continue;
        const uint32_t bit = 1u << j;
        Field* p = f + F + D;
        xray_to_next_piece(p, D, bit);
    }
    for (uint32_t s = f[F].datt & b.b_sliders; s; s &= s - 1) {
        const int j = std::countr_zero(s);
        const int D = line_step_to(b, F, j);
        if (D == 0) continue;
        const uint32_t bit = 1u << j;
        Field* p = f + F + D;
        if (!(p->iatt & bit)) continue;
        for (; p->iatt & bit; p += D) {
            p->iatt ^= bit;
            p->datt |= bit;
        }
        xray_to_next_piece(p, D, bit);
    }
}

}  // namespace attack_upkeep

// b_sliders as piece j of figure g arrives on or leaves the board.
inline void slider_arrives(Board& b, int j, int g) { b.b_sliders |= uint32_t(is_slider(g)) << j; }
inline void slider_leaves(Board& b, int j) { b.b_sliders &= ~(1u << j); }

// put_piece and take_piece for a piece of the known figure G.
template <int G>
inline void put_piece_as(Board& b, int F) {
    const Field& x = b.b_f[F];
    if constexpr (is_slider(G)) b.b_sliders |= 1u << x.f_idx;
    attack_upkeep::pattern_of<true, G>(b.b_f + F, x.f_c, 1u << x.f_idx);
    attack_upkeep::lines_closed(b, F);
}
template <int G>
inline void take_piece_as(Board& b, int F) {
    const Field& x = b.b_f[F];
    if constexpr (is_slider(G)) slider_leaves(b, x.f_idx);
    attack_upkeep::pattern_of<false, G>(b.b_f + F, x.f_c, 1u << x.f_idx);
    attack_upkeep::lines_opened(b, F);
}

// The bodies of put_piece, take_piece and swap_piece (board.h).
inline void put_piece_inline(Board& b, int F) {
    const Field& x = b.b_f[F];
    slider_arrives(b, x.f_idx, x.f_f);
    attack_upkeep::pattern<true>(b.b_f, F, x.f_c, x.f_f, x.f_idx);
    attack_upkeep::lines_closed(b, F);
}
inline void take_piece_inline(Board& b, int F) {
    const Field& x = b.b_f[F];
    slider_leaves(b, x.f_idx);
    attack_upkeep::pattern<false>(b.b_f, F, x.f_c, x.f_f, x.f_idx);
    attack_upkeep::lines_opened(b, F);
}
inline void swap_piece_inline(Board& b, int F, int new_idx, int new_colour, int new_fig) {
    const Field& x = b.b_f[F];
    slider_leaves(b, x.f_idx);
    slider_arrives(b, new_idx, new_fig);
    attack_upkeep::pattern<false>(b.b_f, F, x.f_c, x.f_f, x.f_idx);
    attack_upkeep::pattern<true>(b.b_f, F, new_colour, new_fig, new_idx);
}
