// The flight screen.  After a move of the side to be mated (D) the
// mate-move generator of the mating side (M) stops at once when M is not
// in check, has no e.p. capture and no castling, and no figure M owns can
// control every FREE square of D's king from one field: FREE holds the
// king's field and the area squares the king could enter that M neither
// attacks nor x-rays through one piece.  A figure that cannot control a
// set cannot control a larger one, so it is enough to know a subset of
// FREE after the move.
//
// Before the move, with D's king standing still, a FREE square stays FREE
// after a move from F to T unless
//   - T is that square (the arriving piece blocks it);
//   - vacating F lets an M line piece see it directly (it was x-rayed
//     through F, so it was not FREE) or through one piece (F was one of
//     exactly two pieces between them);
//   - the move is an e.p. capture (two squares empty at once).
// Filling T only adds pieces between M's line pieces and the squares, and
// a capture only takes M's attacks away.  The same reading of the king's
// own field keeps it FREE (no M line piece x-rays the king afterwards), so
// the move must check to start the generator's in-check path, which the
// check attributes tell.
//
// A king move from K to K2 (not castling) gets the same reading around
// K2: a square beside K2 stays FREE when it is empty or M's and neither
// attacked nor x-rayed by M now (filling K2 only blocks M's lines, and a
// piece the king takes there loses its attacks while the king blocks its
// lines in its place), unless vacating K opens a line onto it; K itself
// when nothing of M attacks or x-rays it now; K2 when no M line piece
// x-rays it now or through K.  Where no figure M owns can control that
// set and the king's new field from one field, the move is not executed.
#include "search/help_screen.h"

#include <bit>

#include "board/tables.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/screened_line.h"
#include "search/goal_distance.h"

namespace {

constexpr unsigned FIG_BITS_PROMO =
    (1u << F_KNIGHT) | (1u << F_BISHOP) | (1u << F_ROOK) | (1u << F_QUEEN);

// The figures side c owns, a pawn on its promotion rank counting as the
// figures it may become: those the generator would look for.
unsigned figures_owned(const Board& b, int c) {
    unsigned figs = b.b_bau[c][pawn_promo_from_rank[c]] ? FIG_BITS_PROMO : 0;
    for (int g = F_PAWN; g <= F_KING; ++g)
        if (b.fig_cnt[c][g]) figs |= 1u << g;
    return figs;
}

// Is P the king's field K or one of the `free` squares around it (area
// bits)?
bool watched(int K, unsigned free, int P) {
    if (P == K) return true;
    const int k = dir_of_diff(P - K);
    return unsigned(k) < 8 && P == K + dir_tab[k] && ((free >> k) & 1);
}

// Would an M line piece that sees F directly or through one piece see a
// watched field through at most one piece once F is empty?
bool vacating_opens(int K, unsigned free, const Board& b, int F, uint32_t seers) {
    const Field* f = b.b_f;
    for (; seers; seers &= seers - 1) {
        const int X = b.piece[std::countr_zero(seers)];
        const int step = dir_tab[dir_of_diff(F - X)];
        int between = 0;
        for (int P = X + step; f[P].f_c != C_BORDER && between <= 1; P += step) {
            if (P == F) continue;
            if (watched(K, free, P)) return true;
            if (f[P].f_c != C_EMPTY) ++between;
        }
    }
    return false;
}

// The king move w (not castling): true when no M figure can control the
// squares that stay FREE around its new field, and that field, from one
// field.
bool king_move_skips(const FlightScreen& fs, const Board& b, const Move& w) {
    const Field* f = b.b_f;
    const int M = b.tomove ^ 1;
    const uint32_t mm = side_mask(M);
    const int K = w.m_from, K2 = w.m_to;
    if (f[K2].iatt & mm) return false;  // a discovered check may follow
    unsigned free = AREA_K;
    for (int k = 0; k < 8; ++k) {
        const int X = K2 + dir_tab[k];
        const Field& x = f[X];
        if ((X == K || x.f_c == M || x.f_c == C_EMPTY) && !(x.datt & mm) && !(x.iatt & mm))
            free |= 1u << k;
    }
    if (mate_pat[free].mp_figs & fs.owned) return false;
    const uint32_t seers = (f[K].datt | f[K].iatt) & mm & b.b_sliders;
    return !(seers && vacating_opens(K2, free, b, K, seers));
}

}  // namespace

void flight_screen_prepare(FlightScreen& fs, const Board& b) {
    const int D = b.tomove, M = D ^ 1;
    const Field* f = b.b_f;
    const uint32_t mm = side_mask(M);
    const int K = king_field(b, D);
    fs.armed = fs.kings = fs.skip_elsewhere = false;
    fs.skip_onto = 0;
    fs.free = 0;
    fs.king = K;
    // Castling is a candidate of its own.
    if (b.b_castle[M]) return;
    const unsigned owned = figures_owned(b, M);
    fs.owned = owned;
    fs.armed = fs.kings = true;
    // A line piece x-raying the king makes the generator count lines
    // through it: only king moves are screened.
    if (f[K].iatt & mm) return;

    unsigned free = AREA_K;
    for (int k = 0; k < 8; ++k) {
        const Field& x = f[K + dir_tab[k]];
        if ((x.f_c == M || x.f_c == C_EMPTY) && !(x.datt & mm) && !(x.iatt & mm)) free |= 1u << k;
    }
    fs.skip_elsewhere = !(mate_pat[free].mp_figs & owned);
    for (int k = 0; k < 8; ++k)
        if (!(mate_pat[free & ~(1u << k)].mp_figs & owned)) fs.skip_onto |= uint8_t(1u << k);
    fs.free = free;
}

bool flight_screen_skips(const FlightScreen& fs, const Board& b, const Move& w, PlyVerdict& e) {
    if (!fs.armed || (w.m_attr & CK_ANY)) return false;
    const Field* f = b.b_f;
    const int M = b.tomove ^ 1;
    const int F = w.m_from, T = w.m_to;
    if (F == fs.king) {
        const int step = T - F;
        if (step == 2 || step == -2 || !fs.kings || !king_move_skips(fs, b, w)) return false;
    } else if (f[F].f_f == F_PAWN) {
        const int step = T - F;
        if (f[T].f_c == C_EMPTY && step != pawn_fwd[b.tomove] && step != 2 * pawn_fwd[b.tomove])
            return false;  // e.p.
        // A double step that an M pawn may take e.p.
        if (step == 2 * pawn_fwd[b.tomove] && ((f[T - 1].f_c == M && f[T - 1].f_f == F_PAWN) ||
                                               (f[T + 1].f_c == M && f[T + 1].f_f == F_PAWN)))
            return false;
    }
    if (F != fs.king) {
        const uint32_t seers = (f[F].datt | f[F].iatt) & side_mask(M) & b.b_sliders;
        if (seers && vacating_opens(fs.king, fs.free, b, F, seers)) return false;
        const int k = dir_of_diff(T - fs.king);
        const bool onto = unsigned(k) < 8 && T == fs.king + dir_tab[k];
        if (!(onto ? (fs.skip_onto >> k) & 1 : fs.skip_elsewhere)) return false;
    }
    // What the last ply answers: never once M has only its king left.
    const bool captures = f[T].f_c == M;
    e = b.b_cnt[M] - (captures ? 1 : 0) <= 1 ? PlyVerdict::never() : PlyVerdict::fails_within(1);
    return true;
}

// A piece of the side not to move (O) on P that has a move now keeps one
// after a move of the other side that neither leaves nor enters one of its
// exposed squares: its first step along a line or a knight's target (an
// empty field or one of the mover's pieces, and the mover only vacates or
// occupies fields) stays open, a pawn's push or capture stays as it was,
// and no pin comes about, since the line to its king is untouched.
// Castling and e.p. touch more fields at once and are always executed.
namespace {

bool has_move(const Board& b, int P, int O) {
    const Field* f = b.b_f;
    const int g = f[P].f_f;
    auto open = [&](int T) { return f[T].f_c == C_EMPTY || f[T].f_c == (O ^ 1); };
    if (g == F_PAWN) {
        if (f[P + pawn_fwd[O]].f_c == C_EMPTY) return true;
        return f[P + pawn_att[O][0]].f_c == (O ^ 1) || f[P + pawn_att[O][1]].f_c == (O ^ 1);
    }
    const int n0 = g == F_KNIGHT ? 8 : g == F_ROOK ? 0 : g == F_BISHOP ? 4 : 0;
    const int n1 = g == F_KNIGHT ? 16 : g == F_ROOK ? 4 : 8;
    for (int n = n0; n < n1; ++n)
        if (open(P + dir_tab[n])) return true;
    return false;
}

// The pieces of side O (not its king) that can move and are not pinned, at
// most MOBILE_UNITS of them; returns how many.
int mobile_units(const Board& b, int O, int16_t* unit) {
    const Field* f = b.b_f;
    const int K = king_field(b, O);
    const uint32_t pinners = f[K].iatt & side_mask(O ^ 1);
    int units = 0;
    for (int idx = O * 16 + b.max_piece[O] - 1; idx > O * 16 && units < MOBILE_UNITS; --idx) {
        const int P = b.piece[idx];
        if (P < 0 || !has_move(b, P, O)) continue;
        if (pinners && screened_line(f, P, K, pinners, false) != NO_LINE) continue;
        unit[units++] = int16_t(P);
    }
    return units;
}

// The exposed squares of O's unit on P, its king on K (see MobileScreen).
uint64_t exposed_squares(const Board& b, int P, int K, int O) {
    const int s = b.b_f[P].pos64, k = b.b_f[K].pos64;
    uint64_t z = square_bit(s);
    if (unsigned(dir_of_diff(K - P)) < 8) z |= goal_attacks[F_QUEEN][s] & goal_attacks[F_QUEEN][k];
    if (b.b_f[P].f_f == F_PAWN)
        z |= goal_attacks[goal_unit(F_PAWN, O)][s] | square_bit(b.b_f[P + pawn_fwd[O]].pos64);
    return z;
}

// Can one move of side M leave or enter a square of each of the n sets?
// Every piece's moves are taken as the squares it reaches on an empty
// board (a pawn: its steps, double step and captures), a superset of its
// legal moves; castling and e.p. touch more squares, so a side that may
// still castle, or a board with an e.p. pawn, is never settled.
bool one_move_touches_all(const Board& b, int M, const uint64_t* sets, int n) {
    if (b.b_castle[M] || b.b_ep >= 0) return true;
    for (int idx = M * 16; idx < M * 16 + b.max_piece[M]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& x = b.b_f[P];
        uint64_t need = ~uint64_t(0);
        for (int i = 0; i < n; ++i)
            if (!(sets[i] & square_bit(x.pos64))) need &= sets[i];
        if (need == ~uint64_t(0)) return true;  // leaving its square touches them all
        const int u = goal_unit(x.f_f, M);
        const uint64_t to = x.f_f == F_PAWN ? goal_occ_within[u][x.pos64][1] & ~square_bit(x.pos64)
                                            : goal_attacks[u][x.pos64];
        if (to & need) return true;
    }
    return false;
}

}  // namespace

void mobile_screen_prepare(MobileScreen& ms, const Board& b) {
    const int O = b.tomove ^ 1, K = king_field(b, O);
    ms.units = mobile_units(b, O, ms.unit);
    for (int u = 0; u < ms.units; ++u) ms.exposed[u] = exposed_squares(b, ms.unit[u], K, O);
}

bool mobile_screen_skips(const MobileScreen& ms, const Board& b, const Move& w) {
    const Field* f = b.b_f;
    const int F = w.m_from, T = w.m_to;
    if (f[F].f_f == F_KING && (T - F == 2 || F - T == 2)) return false;  // castling
    if (f[F].f_f == F_PAWN && f[T].f_c == C_EMPTY && unsigned(dir_of_diff(T - F)) >= 4)
        return false;  // e.p.
    const uint64_t touched = square_bit(f[F].pos64) | square_bit(f[T].pos64);
    for (int u = 0; u < ms.units; ++u)
        if (!(ms.exposed[u] & touched)) return true;
    return false;
}

bool mobile_screen_settles(const MobileScreen& ms, const Board& b) {
    return ms.units && !one_move_touches_all(b, b.tomove, ms.exposed, ms.units);
}

void stale_screen_prepare(StaleScreen& ss, const Board& b) {
    const int D = b.tomove, K = king_field(b, D);
    ss.units = mobile_units(b, D, ss.unit);
    ss.settled = 0;
    for (int u = 0; u < ss.units; ++u) {
        const Field& x = b.b_f[ss.unit[u]];
        ss.exposed[u] = exposed_squares(b, ss.unit[u], K, D);
        // A piece of its own side blocks a figure by landing on one of its
        // first steps.
        const uint64_t steps = x.f_f == F_KNIGHT ? goal_attacks[F_KNIGHT][x.pos64]
                               : x.f_f == F_PAWN
                                   ? 0
                                   : goal_attacks[x.f_f][x.pos64] & goal_attacks[F_KING][x.pos64];
        ss.blocked_from[u] = ss.exposed[u] | steps;
    }
    for (unsigned set = 1; set < (1u << ss.units); ++set) {
        uint64_t sets[MOBILE_UNITS];
        int n = 0;
        for (int u = 0; u < ss.units; ++u)
            if (set & (1u << u)) sets[n++] = ss.exposed[u];
        if (!one_move_touches_all(b, D ^ 1, sets, n)) ss.settled |= uint16_t(1u << set);
    }
}

bool stale_screen_skips(const StaleScreen& ss, const Board& b, const Move& w, PlyVerdict& e) {
    if (!ss.settled) return false;
    const Field* f = b.b_f;
    const int F = w.m_from, T = w.m_to;
    // A king move changes the lines of the pins; e.p. empties a third field;
    // a double step may be taken e.p.
    if (f[F].f_f == F_KING) return false;
    if (f[F].f_f == F_PAWN && (T - F == 2 * pawn_fwd[b.tomove] ||
                               (f[T].f_c == C_EMPTY && unsigned(dir_of_diff(T - F)) >= 4)))
        return false;
    const uint64_t from = square_bit(f[F].pos64), to = square_bit(f[T].pos64);
    unsigned untouched = 0;
    for (int u = 0; u < ss.units; ++u)
        if (!(ss.exposed[u] & from) && !(ss.blocked_from[u] & to)) untouched |= 1u << u;
    if (!((ss.settled >> untouched) & 1)) return false;
    e = PlyVerdict::fails_within(1);
    return true;
}
