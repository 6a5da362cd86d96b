// The mate-move generator.
//
// A mating move must give check and leave the defending king no flight.
// The flight analysis finds the king-area squares that nothing but the
// moving piece itself can take away after the move; a piece whose figure
// cannot control all of them from any field is dropped before any of its
// destinations is looked at.  Every filter below only drops moves that
// provably cannot mate.
#include "movegen/move1gen.h"

#include <bit>
#include <cstring>

#include "board/tables.h"
#include "ground/options.h"
#include "ground/panic.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"
#include "movegen/screened_line.h"

namespace {

constexpr int NO_PIN = NO_LINE;
// Promotions among the candidates: queen, knight, bishop, rook.
constexpr int8_t promo_order[4] = {F_QUEEN, F_KNIGHT, F_BISHOP, F_ROOK};
constexpr unsigned FIG_BIT_PROMO =
    (1u << F_KNIGHT) | (1u << F_BISHOP) | (1u << F_ROOK) | (1u << F_QUEEN);
constexpr unsigned FIG_BIT_HEAVY = (1u << F_ROOK) | (1u << F_QUEEN);

// The figure masks of mate_pat on their own: the test of every call reads
// one byte instead of a record's cache line.
constexpr std::array<uint8_t, 512> make_mate_figs() {
    std::array<uint8_t, 512> t{};
    for (int p = 0; p < 512; ++p) t[p] = mate_pat[p].mp_figs;
    return t;
}
constexpr std::array<uint8_t, 512> mate_figs = make_mate_figs();

inline int rank_of(int fld) { return (fld >> 4) - 8; }

// True when side `us` has a piece of one of the figures `figs`, counting a
// pawn on its promotion rank as the figures it may promote to.
inline bool side_has(const Board& b, int us, unsigned figs) {
    if ((figs & FIG_BIT_PROMO) && b.b_bau[us][pawn_promo_from_rank[us]]) return true;
    for (unsigned s = figs; s; s &= s - 1)
        if (b.fig_cnt[us][std::countr_zero(s)]) return true;
    return false;
}

inline bool same_pair(int a, int b) { return (a >> 1) == (b >> 1); }

// Direction 0..7 from F toward the own king (on our_king) along which the piece on F
// is pinned, or NO_PIN.  `pinners` are the opposing line pieces that look
// at our_king through exactly one piece.
inline int pin_line(const Field* f, int F, int our_king, uint32_t pinners) {
    return screened_line(f, F, our_king, pinners, false);
}

struct Gen {
    const Board& b;
    const Field* f;
    int us, them;
    int their_king, our_king;  // defending king, attacking king
    uint32_t our_pieces, their_pieces;
    uint32_t dking;    // bit of the defending king
    uint32_t pinners;  // their line pieces looking at our king through one piece
    Move* mp;
    Move* end = nullptr;  // one past the last slot

    // The candidates are distinct legal moves, so ML_MAX slots hold them
    // all; running out of room is a broken invariant.
    void store(int from, int to, int fig, int idx) {
        if (mp == end) panic("move1gen: more than %d candidates", ML_MAX);
        *mp++ = Move{int16_t(from), int16_t(to), int8_t(fig), int8_t(idx), 0, 0, 0, nullptr};
    }
    int pin_of(int F) const { return pinners ? pin_line(f, F, our_king, pinners) : NO_PIN; }
    // A pinned piece keeps to the line through its king.
    bool pin_ok(int pd, int F, int T) const {
        return pd == NO_PIN || dir_of_diff(T - our_king) == dir_of_diff(F - our_king);
    }
    // The defending king may take the piece arriving on T unless another
    // own piece covers T (possibly through the vacated field F).
    bool king_capture_ok(int F, int T, uint32_t bit) const {
        const uint32_t a = f[T].datt;
        if (!(a & dking)) return true;
        if (a & our_pieces & ~bit) return true;
        return (f[F].datt & f[T].iatt & our_pieces) != 0;
    }
    // A defender piece on the field guard cannot be relied on to take or block on the
    // check line when it is, or may become, pinned to its king: it stands
    // on a line from their king and an own line piece holds it there, or the mover
    // leaves that line.
    bool excused(int guard, int dq, int F) const {
        if (f[guard].datt & f[their_king].iatt & our_pieces) return true;
        return dq == dir_of_diff(F - their_king);
    }
    // The move to T must check by itself: no defender piece other than the
    // king may take the mover there.
    bool check_defence_ok(int F, int T) const {
        uint32_t q = f[T].datt & their_pieces & ~dking;
        const int tline = dir_of_diff(T - their_king);
        while (q) {
            const int j = std::countr_zero(q);
            q &= q - 1;
            const int guard = b.piece[j];
            const int dq = dir_of_diff(guard - their_king);
            if (unsigned(dq) > 7 || dq == tline || !excused(guard, dq, F)) return false;
        }
        return true;
    }
    // Can the piece on F, by leaving, open a line of an own line piece onto
    // their king?  Only necessary conditions are tested.
    bool may_discover(int F) const {
        const int d = dir_of_diff(F - their_king);
        if (unsigned(d) > 7) return false;
        const uint32_t x = f[F].datt & f[their_king].iatt & our_pieces;
        if (!x) return false;
        const int s = dir_tab[d];
        if (F - s != their_king) return (x & f[F - s].iatt) != 0;
        if (d < 4) return true;
        int p = F + s;
        while (f[p].f_c == C_EMPTY) p += s;
        return f[p].f_c == us && ((x >> f[p].f_idx) & 1);
    }

    void en_passant();
    void castling();
    int promotion(int F, int idx, unsigned fs, unsigned need);
    int by_list(int F, int idx, int g, unsigned need);
    int scan_pawn(int F, int idx);
    int scan_knight(int F, int idx);
    int scan_line(int F, int idx, int g, unsigned need);
    int scan_king(int F, int idx);
};

void Gen::en_passant() {
    const int T = b.b_ep + pawn_fwd[us];
    if (f[T].f_c != C_EMPTY) return;
    for (int F : {b.b_ep - 1, b.b_ep + 1}) {
        if (f[F].f_c != us || f[F].f_f != F_PAWN) continue;
        const int pd = pin_of(F);
        if (pd != NO_PIN && !same_pair(pd, dir_of_diff(T - F))) continue;
        if (!ep_legal(b, F, T, our_king)) continue;
        store(F, T, F_PAWN, f[F].f_idx);
    }
}

void Gen::castling() {
    const unsigned c = b.b_castle[us];
    const int kidx = us * 16 + KING_IDX;
    if ((c & 1) && f[our_king + 1].f_c == C_EMPTY && f[our_king + 2].f_c == C_EMPTY &&
        !(f[our_king + 1].datt & their_pieces) && !(f[our_king + 2].datt & their_pieces))
        store(our_king, our_king + 2, F_KING, kidx);
    if ((c & 2) && f[our_king - 1].f_c == C_EMPTY && f[our_king - 2].f_c == C_EMPTY &&
        f[our_king - 3].f_c == C_EMPTY && !(f[our_king - 1].datt & their_pieces) &&
        !(f[our_king - 2].datt & their_pieces))
        store(our_king, our_king - 2, F_KING, kidx);
}

// Pawn on its promotion rank: each promoted figure of fs that controls need
// from its landing field.
int Gen::promotion(int F, int idx, unsigned fs, unsigned need) {
    const Move* start = mp;
    const int pd = pin_of(F);
    int T = F + pawn_fwd[us];
    if (f[T].f_c == C_EMPTY && pd == NO_PIN)
        for (int8_t p : promo_order)
            if (((fs >> p) & 1) && (area_bits(p, T - their_king) & need) == need)
                store(F, T, p, idx);
    for (int a = 0; a < 2; ++a) {
        T = F + pawn_att[us][a];
        if (f[T].f_c != them) continue;
        if (pd != NO_PIN && !same_pair(pd, dir_of_diff(T - F))) continue;
        for (int8_t p : promo_order)
            if (((fs >> p) & 1) && (area_bits(p, T - their_king) & need) == need)
                store(F, T, p, idx);
    }
    return int(mp - start);
}

// Destinations from the table: the few fields from which figure g controls
// every square of need.
int Gen::by_list(int F, int idx, int g, unsigned need) {
    const Move* start = mp;
    const MatePat& mpat = mate_pat[need];
    const int n = mpat.mp_cnt[g];
    const uint32_t bit = 1u << idx;
    const int pd = g == F_KING ? NO_PIN : pin_of(F);
    for (int i = 0; i < n; ++i) {
        const int T = their_king + mpat.mp_pos[g][i];
        const int c = f[T].f_c;
        if (c == C_BORDER || c == us) continue;
        if (g == F_PAWN) {
            if (c == them) {
                if (!(f[T].datt & bit)) continue;
            } else {
                const int s = pawn_fwd[us];
                if (T != F + s && !(T == F + 2 * s && rank_of(F) == pawn_home_rank[us] &&
                                    f[F + s].f_c == C_EMPTY))
                    continue;
            }
        } else if (!(f[T].datt & bit)) {
            continue;
        }
        if (!king_capture_ok(F, T, bit)) continue;
        if (g == F_KING) {
            if (f[T].datt & their_pieces) continue;
        } else {
            if (!pin_ok(pd, F, T)) continue;
            if ((need & AREA_K) && !check_defence_ok(F, T)) continue;
        }
        store(F, T, g, idx);
    }
    return int(mp - start);
}

// A pawn that need control nothing: a push must check, directly or by
// opening a line; captures are taken as they come.
int Gen::scan_pawn(int F, int idx) {
    const Move* start = mp;
    const int pd = pin_of(F);
    const int s = pawn_fwd[us];
    if (pd == NO_PIN || same_pair(pd, 2)) {
        const int d = dir_of_diff(F - their_king);
        const bool opens = unsigned(d) < 8 && (f[F].datt & f[their_king].iatt & our_pieces);
        auto checks = [&](int T) {
            return (opens && dir_of_diff(T - their_king) != d) ||
                   their_king - T == pawn_att[us][0] || their_king - T == pawn_att[us][1];
        };
        int T = F + s;
        if (f[T].f_c == C_EMPTY) {
            if (checks(T)) store(F, T, F_PAWN, idx);
            T += s;
            if (rank_of(F) == pawn_home_rank[us] && f[T].f_c == C_EMPTY && checks(T))
                store(F, T, F_PAWN, idx);
        }
    }
    for (int a = 0; a < 2; ++a) {
        const int T = F + pawn_att[us][a];
        if (f[T].f_c != them) continue;
        if (pd != NO_PIN && !same_pair(pd, dir_of_diff(T - F))) continue;
        store(F, T, F_PAWN, idx);
    }
    return int(mp - start);
}

int Gen::scan_knight(int F, int idx) {
    if (pin_of(F) != NO_PIN) return 0;
    const Move* start = mp;
    for (int n = 8; n < 16; ++n) {
        const int T = F + dir_tab[n];
        const int c = f[T].f_c;
        if (c == C_BORDER || c == us) continue;
        store(F, T, F_KNIGHT, idx);
    }
    return int(mp - start);
}

// Bishop, rook or queen without a table list.  With need empty every move is
// a candidate; otherwise the destinations lie on the lines through a base
// square the piece must control: their king itself when the move has to check,
// else the lowest square of need.
int Gen::scan_line(int F, int idx, int g, unsigned need) {
    const Move* start = mp;
    const int pd = pin_of(F);
    const uint32_t bit = 1u << idx;
    const int n0 = g == F_BISHOP ? 4 : 0;
    const int n1 = g == F_ROOK ? 4 : 8;

    if (need == 0) {
        for (int n = n0; n < n1; ++n) {
            if (pd != NO_PIN && !same_pair(pd, n)) continue;
            const int s = dir_tab[n];
            for (int T = F + s;; T += s) {
                const int c = f[T].f_c;
                if (c == C_BORDER || c == us) break;
                if (king_capture_ok(F, T, bit)) store(F, T, g, idx);
                if (c != C_EMPTY) break;
            }
        }
        return int(mp - start);
    }

    const bool at_king = (need & AREA_K) != 0;
    const int base = at_king ? their_king : their_king + dir_tab[std::countr_zero(need)];
    for (int n = n0; n < n1; ++n) {
        const int s = dir_tab[n];
        int T = base + s;
        for (;;) {
            const int c = f[T].f_c;
            if (c == C_BORDER) break;
            if (T == their_king) {  // the king steps away: the line runs on behind it
                T += s;
                continue;
            }
            const bool vacated = T == F;
            if (c == us && !vacated) break;
            const bool occupied = c != C_EMPTY && !vacated;
            bool take = !vacated;
            if (at_king) {
                // Defender pieces that could take the checker on T or, for a
                // checker further out, step in between on T.  They are taken
                // lowest index first; the first that ends the direction or
                // moves the scan on decides.
                bool direction_done = false;
                int jump = -1;
                uint32_t q = f[T].datt & their_pieces & ~dking;
                while (q) {
                    const int j = std::countr_zero(q);
                    q &= q - 1;
                    const int guard = b.piece[j];
                    const int dq = dir_of_diff(guard - their_king);
                    const bool on_line = unsigned(dq) < 8;
                    if (f[guard].f_f == F_PAWN) {
                        if (!on_line || dq == n || !excused(guard, dq, F)) take = false;
                    } else if (!on_line) {
                        direction_done = true;
                        break;
                    } else if (dq == n) {
                        // A line piece further out on this ray that sees T
                        // takes anything that lands between it and T.
                        if (occupied)
                            direction_done = true;
                        else
                            jump = guard;
                        break;
                    } else if (!excused(guard, dq, F)) {
                        direction_done = true;
                        break;
                    }
                }
                if (direction_done) break;
                if (jump >= 0) {
                    const int J = jump - s;
                    if (J == T) {
                        T += s;
                    } else {
                        if (f[J].f_c != C_EMPTY && J != F) break;
                        T = J;
                    }
                    continue;
                }
            }
            if (take && (f[T].datt & bit) && pin_ok(pd, F, T) &&
                (area_bits(g, T - their_king) & need) == need && king_capture_ok(F, T, bit))
                store(F, T, g, idx);
            if (occupied) break;
            T += s;
        }
    }
    return int(mp - start);
}

// The king can mate only by opening a line of an own piece onto their king.
int Gen::scan_king(int F, int idx) {
    const int d = dir_of_diff(F - their_king);
    if (unsigned(d) > 7) return 0;
    const int s = dir_tab[d];
    if (!(f[F].datt & f[their_king].iatt & our_pieces & f[F - s].iatt)) return 0;
    const Move* start = mp;
    for (int n = 0; n < 8; ++n) {
        if (same_pair(n, d)) continue;
        const int T = F + dir_tab[n];
        const int c = f[T].f_c;
        if (c == C_BORDER || c == us || (f[T].datt & their_pieces)) continue;
        store(F, T, F_KING, idx);
    }
    return int(mp - start);
}

// Figures (pawn: of colour us) that attack the king on their_king from T on an
// empty board.
inline unsigned figures_checking_from(int T, int their_king, int us) {
    const int w = dir_of_diff(their_king - T);
    unsigned m = unsigned(w) < 4    ? (1u << F_ROOK) | (1u << F_QUEEN)
                 : unsigned(w) < 8  ? (1u << F_BISHOP) | (1u << F_QUEEN)
                 : unsigned(w) < 16 ? 1u << F_KNIGHT
                                    : 0u;
    if (their_king - T == pawn_att[us][0] || their_king - T == pawn_att[us][1]) m |= 1u << F_PAWN;
    return m;
}

// The figures of the pieces of us other than the king that may move to T:
// those attacking it and, on an empty T, pawns one or two steps behind it.
inline unsigned movers_to(const Board& b, int T, int us, uint32_t our_pieces) {
    const Field* f = b.b_f;
    unsigned m = 0;
    for (uint32_t s = f[T].datt & our_pieces & ~king_bit(us); s; s &= s - 1)
        m |= 1u << f[b.piece[std::countr_zero(s)]].f_f;
    if (f[T].f_c == C_EMPTY) {
        const int P1 = T - pawn_fwd[us], P2 = P1 - pawn_fwd[us];
        if ((f[P1].f_c == us && f[P1].f_f == F_PAWN) || (f[P2].f_c == us && f[P2].f_f == F_PAWN))
            m |= 1u << F_PAWN;
    }
    return m;
}

// In check, no legal move can get a check attribute: no line of us runs
// onto their king through one piece (nothing to discover), no e.p. capture and no
// promotion, and no piece other than the king that may land on the
// checker's field or, for a single line checker, on a field between it
// and the king could check from there.  Necessary conditions only, taken
// from the attributes' own rules.
bool no_check_in_check(const Board& b, int us, int their_king, int our_king, uint32_t our_pieces) {
    const Field* f = b.b_f;
    if (f[their_king].iatt & our_pieces) return false;
    if (b.b_ep >= 0 || b.b_bau[us][pawn_promo_from_rank[us]]) return false;
    const uint32_t ch = f[our_king].datt & ~our_pieces;
    if (ch & (ch - 1)) return true;  // double check: only the king moves
    const int C = b.piece[std::countr_zero(ch)];
    auto may_check_from = [&](int T) {
        const unsigned figs = figures_checking_from(T, their_king, us);
        return figs && (figs & movers_to(b, T, us, our_pieces));
    };
    if (may_check_from(C)) return false;
    const int g = f[C].f_f;
    if (g < F_BISHOP || g > F_QUEEN) return true;
    const int s = dir_tab[dir_of_diff(our_king - C)];
    for (int T = C + s; T != our_king; T += s)
        if (may_check_from(T)) return false;
    return true;
}

// In check the candidates are the legal moves that give check.  When none
// can, the full list is not made (at statistics level 2 and above it is,
// since the generator then records every list); the list's flags still
// tell whether a move exists, as after ml_keep_checks.
int in_check_candidates(const Board& b, Movelist& l, int us, int their_king, int our_king,
                        uint32_t our_pieces) {
    if (opt.stats < 2 && no_check_in_check(b, us, their_king, our_king, our_pieces)) {
        if (move_gen(b, nullptr)) l.ml_flags |= ML_ATTR_DONE;
        return 0;
    }
    if (!move_gen(b, &l)) return 0;
    return ml_keep_checks(b, l);
}

// Flight analysis of their king.  OPEN: squares nothing controls now.  FREE: open
// squares that no own line piece looks at through one piece, so that only
// the moving piece itself can take them away.  XRAY: the line pieces that
// might control an open square once one piece moves.  SOLE and SINGLE: the
// only guards of squares, and those squares.  FIGS: the figures that can
// control all of FREE from one field.
struct Flights {
    unsigned open, free, single;
    uint32_t xray, sole;
    unsigned figs;
};

// FREE only grows while the squares are looked at, and a figure that
// cannot control a set cannot control a larger one: once no figure is left
// the rest is of no use and is not computed (FIGS 0, the other sets
// partial).  X8 holds the own line pieces that look at their king through one
// piece; only then do lines through their king count, and each case has its own
// copy of the loop.  A border field carries no attack bits, so the field
// opposite an area square needs no border test.
template <bool LINES_THROUGH_K>
inline Flights flight_analysis(const Field* f, int their_king, int us, uint32_t our_pieces,
                               uint32_t x8) {
    Flights r{AREA_K, x8 ? 0u : AREA_K, 0, x8, 0, 0};
    const unsigned counted = (1u << us) | (1u << C_EMPTY);  // area squares their king could enter
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const Field& n = f[their_king + dir_tab[k]];
        if (!((counted >> n.f_c) & 1)) continue;
        uint32_t x = n.iatt & our_pieces;
        if constexpr (LINES_THROUGH_K) {
            const Field& o = f[their_king - dir_tab[k]];
            x |= x8 & (o.datt | o.iatt);
        }
        const uint32_t gd = n.datt & our_pieces;
        if (!gd) {
            r.open |= 1u << k;
            if (!x) {
                r.free |= 1u << k;
                if (!mate_figs[r.free]) return r;
            } else {
                r.xray |= x;
            }
        } else if (!x && !(gd & (gd - 1))) {
            r.sole |= gd;
            r.single |= 1u << k;
        }
    }
    r.figs = mate_figs[r.free];
    return r;
}

// The candidates of the pieces (when `pieces`), after those of en passant
// and castling.  Kept out of line: most calls end before it, and their
// path stays short.
[[gnu::noinline]] int candidates(const Board& b, Movelist& l, const Flights& fl, bool pieces) {
    const int us = b.tomove;
    const int them = us ^ 1;
    const Field* f = b.b_f;
    const uint32_t our_pieces = side_mask(us);
    const uint32_t their_pieces = ~our_pieces;
    const int our_king = king_field(b, us);
    const int their_king = king_field(b, them);
    Gen g{b,        f,          us,           them,           their_king,
          our_king, our_pieces, their_pieces, king_bit(them), f[our_king].iatt & their_pieces,
          l.slots};
    g.end = l.slots + ML_MAX;

    if (b.b_ep >= 0) g.en_passant();
    if (b.b_castle[us]) g.castling();

    if (pieces) {
        // Counted here and added to the board's counters once.
        uint32_t expl_pieces = 0, expl_moves = 0, impl_pieces = 0, impl_moves = 0;
        const unsigned open = fl.open, free = fl.free, single = fl.single;
        const uint32_t xray = fl.xray, sole = fl.sole;
        for (int idx = us * 16 + b.max_piece[us] - 1; idx >= us * 16; --idx) {
            const int F = b.piece[idx];
            if (F < 0) continue;
            const int fig = f[F].f_f;
            if (unsigned(fig) > 5) panic("move1gen: figure %d", fig);
            const uint32_t bit = 1u << idx;
            const bool sole_guard = (sole & bit) != 0;
            const bool promo = fig == F_PAWN && rank_of(F) == pawn_promo_from_rank[us];
            // A knight or a pawn short of promotion cannot take back a
            // square it alone guards.
            if (sole_guard && (fig == F_KNIGHT || (fig == F_PAWN && !promo))) continue;
            unsigned fs = promo ? (sole_guard ? FIG_BIT_HEAVY : FIG_BIT_PROMO) : 1u << fig;
            fs &= fl.figs;
            if (!fs) continue;

            // What this piece must control itself.  When it stands in front
            // of an own line piece that looks at an open square, the x-rayed
            // squares on any line through F may be taken over by that piece
            // once it steps off; every figure is treated alike here.
            unsigned need = open;
            if (f[F].datt & xray) need &= ~(area_bits(F_QUEEN, F - their_king) & ~free);
            if (sole_guard)
                for (unsigned s = single; s; s &= s - 1) {
                    const int k = std::countr_zero(s);
                    if (f[their_king + dir_tab[k]].datt & bit) need |= 1u << k;
                }
            fs &= mate_figs[need];
            if (!fs) continue;
            if (!(need & AREA_K) && !g.may_discover(F)) {
                need |= AREA_K;  // no line opens onto their king: the move must check itself
                fs &= mate_figs[need];
                if (!fs) continue;
            }

            if (promo) {
                const int n = g.promotion(F, idx, fs, need);
                ++impl_pieces;
                impl_moves += uint32_t(n);
                continue;
            }
            if (mate_pat[need].mp_cnt[fig] > 0) {
                const int n = g.by_list(F, idx, fig, need);
                ++expl_pieces;
                expl_moves += uint32_t(n);
                continue;
            }
            int n = 0;
            switch (fig) {
                case F_PAWN: n = g.scan_pawn(F, idx); break;
                case F_KNIGHT: n = g.scan_knight(F, idx); break;
                case F_BISHOP:
                case F_ROOK:
                case F_QUEEN: n = g.scan_line(F, idx, fig, need); break;
                case F_KING: n = g.scan_king(F, idx); break;
            }
            ++impl_pieces;
            impl_moves += uint32_t(n);
        }
        if (MoveCounters* k = b.counters) {
            k->m1g.expl_pieces[us] += expl_pieces;
            k->m1g.expl_moves[us] += expl_moves;
            k->m1g.impl_pieces[us] += impl_pieces;
            k->m1g.impl_moves[us] += impl_moves;
        }
    }

    l.ml_end = g.mp;
    ml_relink(l);
    return g.mp != l.slots;
}

}  // namespace

int is_pinned(const Board& b, int field) {
    const int S = b.tomove;
    const int our_king = king_field(b, S);
    const uint32_t pinners = b.b_f[our_king].iatt & side_mask(S ^ 1);
    return pinners && pin_line(b.b_f, field, our_king, pinners) != NO_PIN;
}

int move1gen(const Board& b, Movelist& l) {
    const int us = b.tomove;
    if (MoveCounters* k = b.counters) ++k->m1g.calls[us];
    ml_clear(l);
    const Field* f = b.b_f;
    const uint32_t our_pieces = side_mask(us);
    const int our_king = king_field(b, us);
    const int their_king = king_field(b, us ^ 1);

    if (f[our_king].datt & ~our_pieces)
        return in_check_candidates(b, l, us, their_king, our_king, our_pieces);

    const uint32_t x8 = f[their_king].iatt & our_pieces;
    const Flights fl = x8 ? flight_analysis<true>(f, their_king, us, our_pieces, x8)
                          : flight_analysis<false>(f, their_king, us, our_pieces, 0);
    // Every piece must control at least FREE itself (the set need below never
    // loses a square of it), so only the figures that can control all of
    // FREE from one field may yield a candidate; when the side has none of
    // them, no piece needs to be looked at.
    if (!fl.figs) {
        if (MoveCounters* k = b.counters) ++k->m1g.empty[us];
    }
    const bool pieces = fl.figs && side_has(b, us, fl.figs);
    if (!pieces && b.b_ep < 0 && !b.b_castle[us]) return 0;  // the list stays empty
    return candidates(b, l, fl, pieces);
}
