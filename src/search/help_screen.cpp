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
// after a move of the other side that neither leaves nor enters a field
// on a line through P: its first step along a line, a knight's target (an
// empty field or one of the mover's pieces, and the mover only vacates or
// occupies fields) and a pawn's push or capture stay as they were, and so
// do the lines that could pin it to its king.  Castling and e.p. touch two
// fields at once and are always executed.
namespace {

bool aligned(int x, int P) { return x == P || unsigned(dir_of_diff(x - P)) < 8; }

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

}  // namespace

void mobile_screen_prepare(MobileScreen& ms, const Board& b) {
    const int O = b.tomove ^ 1;
    const Field* f = b.b_f;
    const int K = king_field(b, O);
    const uint32_t pinners = f[K].iatt & side_mask(O ^ 1);
    ms.units = 0;
    for (int idx = O * 16 + b.max_piece[O] - 1; idx > O * 16 && ms.units < MOBILE_UNITS; --idx) {
        const int P = b.piece[idx];
        if (P < 0 || !has_move(b, P, O)) continue;
        if (pinners && screened_line(f, P, K, pinners, false) != NO_LINE) continue;
        ms.unit[ms.units++] = int16_t(P);
    }
}

bool mobile_screen_skips(const MobileScreen& ms, const Board& b, const Move& w) {
    const Field* f = b.b_f;
    const int F = w.m_from, T = w.m_to;
    if (f[F].f_f == F_KING && (T - F == 2 || F - T == 2)) return false;  // castling
    if (f[F].f_f == F_PAWN && f[T].f_c == C_EMPTY && unsigned(dir_of_diff(T - F)) >= 4)
        return false;  // e.p.
    for (int u = 0; u < ms.units; ++u)
        if (!aligned(F, ms.unit[u]) && !aligned(T, ms.unit[u])) return true;
    return false;
}
