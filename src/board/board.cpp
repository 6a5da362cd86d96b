// Placement, removal and replacement of pieces with exact incremental
// upkeep of the direct (datt) and x-ray (iatt) attack sets.
#include "board/board.h"

#include <bit>
#include <cstring>

#include "board/board_bits.h"
#include "board/tables.h"

namespace {

constexpr int king_steps[8] = {1, -1, 16, -16, 17, -17, -15, 15};

// Calls fn(k) for every set bit k of s, lowest first.
template <class Fn>
inline void for_bits(uint32_t s, Fn fn) {
    while (s) {
        int k = std::countr_zero(s);
        s &= s - 1;
        fn(k);
    }
}

// Adds (set) or clears the attack pattern of a piece of colour c, figure g
// and index i standing on field F, against the present occupation.
template <bool Set>
inline void pattern(Field* f, int F, int c, int g, int i) {
    const uint32_t bit = 1u << i;
    auto mark = [bit](uint32_t& s) {
        if constexpr (Set)
            s |= bit;
        else
            s &= ~bit;
    };
    switch (g) {
    case F_PAWN:
        for (int d : pawn_att[c])
            if (f[F + d].f_c != C_BORDER) mark(f[F + d].datt);
        return;
    case F_KNIGHT:
        for (int n = 8; n < 16; ++n)
            if (f[F + dir_tab[n]].f_c != C_BORDER) mark(f[F + dir_tab[n]].datt);
        return;
    case F_KING:
        for (int d : king_steps)
            if (f[F + d].f_c != C_BORDER) mark(f[F + d].datt);
        return;
    default: break;
    }
    int first = g == F_BISHOP ? 4 : 0;
    int last = g == F_ROOK ? 4 : 8;
    for (int n = first; n < last; ++n) {
        const int D = dir_tab[n];
        int P = F + D;
        for (;; P += D) {
            if (f[P].f_c == C_BORDER) goto next_dir;
            mark(f[P].datt);
            if (f[P].f_c != C_EMPTY) break;
        }
        for (P += D; f[P].f_c != C_BORDER; P += D) {
            mark(f[P].iatt);
            if (f[P].f_c != C_EMPTY) break;
        }
    next_dir:;
    }
}

inline int line_step(const Board& b, int F, int j) {
    return dir_of_diff(F - b.piece[j]);
}

}  // namespace

void board_clear(Board& b) {
    std::memset(&b, 0, sizeof b);
    for (Field& x : b.b_f) {
        x.f_c = C_BORDER;
        x.f_f = F_NONE;
    }
    for (int p = 0; p < 64; ++p) {
        Field& x = b.b_f[field_of64[p]];
        x.f_c = C_EMPTY;
        x.pos64 = int8_t(p);
    }
    b.tomove = C_WHITE;
    b.b_ep = -1;
    for (int16_t& p : b.piece) p = -1;
    b.b_usp = UNDO_WORDS;
}

void board_add_piece(Board& b, int colour, int figure, int field) {
    int idx = colour * 16 + b.max_piece[colour];
    Field& x = b.b_f[field];
    x.f_c = int8_t(colour);
    x.f_f = int8_t(figure);
    x.f_idx = int8_t(idx);
    b.piece[idx] = int16_t(field);
    ++b.max_piece[colour];
    ++b.b_cnt[colour];
    ++b.fig_cnt[colour][figure];
    occ_set(b, field);
    if (figure == F_PAWN) pawn_bit_set(b, colour, field);
    packed_store(b, field, packed_code(figure, colour));
    put_piece(b, field);
}

void put_piece(Board& b, int F) {
    Field* f = b.b_f;
    pattern<true>(f, F, f[F].f_c, f[F].f_f, f[F].f_idx);

    // F is now the second piece on the x-ray lines through it: the fields
    // behind it drop out of those lines.
    for_bits(f[F].iatt, [&](int j) {
        const int D = dir_tab[line_step(b, F, j)];
        const uint32_t bit = 1u << j;
        for (int P = F + D; f[P].iatt & bit; P += D) f[P].iatt &= ~bit;
    });

    // F is now the first piece on the direct lines through it: what was
    // direct behind it becomes x-ray, what was x-ray drops out.
    for_bits(f[F].datt, [&](int j) {
        const unsigned n = unsigned(line_step(b, F, j));
        if (n >= 8) return;
        const int D = dir_tab[n];
        const uint32_t bit = 1u << j;
        int P = F + D;
        for (; f[P].datt & bit; P += D) {
            f[P].datt &= ~bit;
            f[P].iatt |= bit;
        }
        for (; f[P].iatt & bit; P += D) f[P].iatt &= ~bit;
    });
}

void take_piece(Board& b, int F) {
    Field* f = b.b_f;
    pattern<false>(f, F, f[F].f_c, f[F].f_f, f[F].f_idx);

    // X-ray lines that ended on F now run on to the next piece.
    for_bits(f[F].iatt, [&](int j) {
        const int D = dir_tab[line_step(b, F, j)];
        const uint32_t bit = 1u << j;
        for (int P = F + D; f[P].f_c != C_BORDER; P += D) {
            f[P].iatt |= bit;
            if (f[P].f_c != C_EMPTY) break;
        }
    });

    // Direct lines that ended on F: the old x-ray stretch becomes direct,
    // and a new x-ray stretch opens behind the next piece.
    for_bits(f[F].datt, [&](int j) {
        const unsigned n = unsigned(line_step(b, F, j));
        if (n >= 8) return;
        const int D = dir_tab[n];
        const uint32_t bit = 1u << j;
        int P = F + D;
        if (!(f[P].iatt & bit)) return;
        for (; f[P].iatt & bit; P += D) {
            f[P].iatt &= ~bit;
            f[P].datt |= bit;
        }
        for (; f[P].f_c != C_BORDER; P += D) {
            f[P].iatt |= bit;
            if (f[P].f_c != C_EMPTY) break;
        }
    });
}

void swap_piece(Board& b, int F, int new_idx, int new_colour, int new_fig) {
    Field* f = b.b_f;
    pattern<false>(f, F, f[F].f_c, f[F].f_f, f[F].f_idx);
    pattern<true>(f, F, new_colour, new_fig, new_idx);
}

const char* colour_name(int colour) { return colour == 0 ? "white" : "black"; }
