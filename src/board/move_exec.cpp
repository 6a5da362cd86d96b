#include "board/move_exec.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "board/board_bits.h"
#include "board/history.h"
#include "board/names.h"
#include "board/tables.h"
#include "board/verify.h"
#include "ground/options.h"
#include "ground/panic.h"

double trace_cost_growth(ExecTrace& t) {
    const double now = t.cost ? *t.cost : 0;
    const double g = now - t.cost_mark;
    t.cost_mark = now;
    return g;
}

void trace_reset_level(ExecTrace& t) {
    if (t.nest < TRACE_LEVELS) t.cnt[t.nest] = 0;
}

namespace {

void trace_line(ExecTrace& t, const Board& b, const Move& m) {
    std::printf("+%10.0f ", trace_cost_growth(t));
    const int L = t.nest;
    if (L < TRACE_LEVELS) {
        ++t.cnt[L];
        t.cnt[L + 1] = 0;
    }
    for (int k = 0; k <= L; ++k) {
        if (k < TRACE_LEVELS)
            std::printf("%*d ", 4, int(t.cnt[k]));
        else
            std::printf("%-*c", 5, ',');
    }
    move_print_long(b, m);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// A rook of colour c leaves, or is taken on, field fld: if that is one of
// its home fields, the right of that side goes.
inline void rook_right_lost(Board& b, int c, int fld) {
    const uint8_t bit = fld == castle_rook[c] ? 1 : fld == castle_rook[c + 2] ? 2 : 0;
    b.b_castle[c] &= uint8_t(~bit);
}

// Lifts the piece (j, c, G) from F; F becomes empty.
template <int G>
inline void lift_as(Board& b, int F, int j, int c) {
    take_piece_as<G>(b, F);
    Field& x = b.b_f[F];
    x.f_c = C_EMPTY;
    x.f_f = F_NONE;
    b.piece[j] = -1;
    occ_clear(b, F);
    if constexpr (G == F_PAWN) pawn_bit_clear(b, c, F);
    packed_store(b, F, 0);
}

// Places the piece (j, c, G) on the empty field F.
template <int G>
inline void place_as(Board& b, int F, int j, int c) {
    Field& x = b.b_f[F];
    b.piece[j] = int16_t(F);
    x.f_idx = int8_t(j);
    x.f_f = int8_t(G);
    x.f_c = int8_t(c);
    put_piece_as<G>(b, F);
    occ_set(b, F);
    if constexpr (G == F_PAWN) pawn_bit_set(b, c, F);
    packed_store(b, F, packed_code(G, c));
}

// The same for a figure known only at run time.
template <class Fn>
inline void with_figure(int g, Fn fn) {
    switch (g) {
        case F_PAWN: fn(std::integral_constant<int, F_PAWN>{}); return;
        case F_KNIGHT: fn(std::integral_constant<int, F_KNIGHT>{}); return;
        case F_BISHOP: fn(std::integral_constant<int, F_BISHOP>{}); return;
        case F_ROOK: fn(std::integral_constant<int, F_ROOK>{}); return;
        case F_QUEEN: fn(std::integral_constant<int, F_QUEEN>{}); return;
        case F_KING: fn(std::integral_constant<int, F_KING>{}); return;
        default: panic("move: figure %d", g);
    }
}
inline void place(Board& b, int F, int j, int c, int g) {
    with_figure(g, [&](auto G) { place_as<G>(b, F, j, c); });
}

// The position saved before a move and copied back on its undo.
inline void snap_save(const Board& b, PosSnap& s) {
    for (int r = 0; r < 8; ++r) std::memcpy(s.row[r], b.b_f + field_at(0, r), sizeof s.row[r]);
    std::memcpy(s.books, reinterpret_cast<const unsigned char*>(&b) + offsetof(Board, tomove),
                BOOK_BYTES);
}
inline void snap_restore(Board& b, const PosSnap& s) {
    for (int r = 0; r < 8; ++r) std::memcpy(b.b_f + field_at(0, r), s.row[r], sizeof s.row[r]);
    std::memcpy(reinterpret_cast<unsigned char*>(&b) + offsetof(Board, tomove), s.books,
                BOOK_BYTES);
}

// The body of move_exec for a mover of figure G on F (index i, colour c).
template <int G>
void exec_as(Board& b, int F, int T, int fig, int i, int c) {
    const int o = c ^ 1;

    lift_as<G>(b, F, i, c);
    b.b_ep = -1;

    if constexpr (G == F_KING) {
        b.b_castle[c] = 0;
    } else if constexpr (G == F_ROOK) {
        if (b.b_castle[c] != 0) rook_right_lost(b, c, F);
    }

    // The mover leaves and arrives: the counts by colour and figure change
    // only when it arrives as another figure (a promotion).
    const bool promotes = fig != G;
    if (promotes) {
        --b.fig_cnt[c][G];
        ++b.fig_cnt[c][fig];
    }

    Field& t = b.b_f[T];
    if (t.f_c != C_EMPTY) {
        const int j = t.f_idx, h = t.f_f;
        if (b.b_castle[o] != 0 && h == F_ROOK) rook_right_lost(b, o, T);
        if (h == F_PAWN) pawn_bit_clear(b, o, T);
        --b.b_cnt[o];
        --b.fig_cnt[o][h];
        slider_leaves(b, j);
        slider_arrives(b, i, fig);
        attack_upkeep::pattern<false>(b.b_f, T, o, h, j);
        if (promotes)
            attack_upkeep::pattern<true>(b.b_f, T, c, fig, i);
        else
            attack_upkeep::pattern_of<true, G>(b.b_f + T, c, 1u << i);
        b.piece[j] = -1;
        b.piece[i] = int16_t(T);
        t.f_idx = int8_t(i);
        t.f_f = int8_t(fig);
        t.f_c = int8_t(c);
        if (fig == F_PAWN) pawn_bit_set(b, c, T);
        packed_store(b, T, packed_code(fig, c));
    } else {
        if (promotes)
            place(b, T, i, c, fig);
        else
            place_as<G>(b, T, i, c);

        const int diff = T - F;
        if constexpr (G == F_KING) {
            if (diff == 2 || diff == -2) {
                const int R = diff == 2 ? T + 1 : T - 2;
                const int D = diff == 2 ? T - 1 : T + 1;
                const int k = b.b_f[R].f_idx;
                lift_as<F_ROOK>(b, R, k, c);
                place_as<F_ROOK>(b, D, k, c);
            }
        } else if constexpr (G == F_PAWN) {
            if (diff == 15 || diff == 17 || diff == -15 || diff == -17) {
                const int P = T - pawn_fwd[c];
                const int j = b.b_f[P].f_idx;
                lift_as<F_PAWN>(b, P, j, o);
                --b.b_cnt[o];
                --b.fig_cnt[o][F_PAWN];
            } else if (diff == 32 || diff == -32) {
                const Field& r = b.b_f[T + 1];
                const Field& l = b.b_f[T - 1];
                if ((r.f_c == o && r.f_f == F_PAWN) || (l.f_c == o && l.f_f == F_PAWN))
                    b.b_ep = int16_t(T);
            }
        }
    }

    b.tomove = int8_t(o);
}

}  // namespace

void move_exec(Board& b, const Move& m) {
    if (opt.debug > 0) board_verify(b, CheckPoint::BeforeMove, true);
    if (ExecTrace* t = b.trace; t && t->nest < t->level) trace_line(*t, b, m);

    const int c = b.tomove;
    const int F = m.m_from, T = m.m_to;
    const int g = b.b_f[F].f_f, i = b.b_f[F].f_idx;

    if (MoveCounters* k = b.counters) {
        ++k->exec;
        ++k->made.by_idx[i];
        ++k->made.by_fig[c][g];
    }

    History* const h = b.history;
    if (!h) panic("move_exec: the board has no history");
    const int depth = h->depth;
    if (depth >= SNAP_PLIES) panic("move_exec: %d moves made, no room to keep another", depth);
    // A sibling made before this move has left the snapshot of this
    // position in place; the snapshots deeper down belong to the positions
    // after that sibling.
    const uint64_t held = uint64_t(1) << depth;
    if (!(h->held & held)) snap_save(b, h->snap[depth]);
    h->held = (h->held | held) & ((held << 1) - 1);
    h->depth = depth + 1;

    with_figure(g, [&](auto G) { exec_as<G>(b, F, T, m.m_fig, i, c); });

    if (ExecTrace* t = b.trace) ++t->nest;
    if (opt.debug > 0) board_verify(b, CheckPoint::AfterMove, true);
}

void move_undo(Board& b) {
    if (opt.debug > 0) board_verify(b, CheckPoint::BeforeUndo, true);
    if (ExecTrace* t = b.trace) --t->nest;

    History* const h = b.history;
    if (!h || h->depth <= 0) panic("move_undo: no move to take back");
    snap_restore(b, h->snap[--h->depth]);
    if (opt.debug > 0) board_verify(b, CheckPoint::AfterUndo, true);
}
