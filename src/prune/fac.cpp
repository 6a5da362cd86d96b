// FAC: after the attacker's first move of a mate in 2, a defence that gives
// check forces the mating move to answer that check as well.  When no
// answer to the check can itself give check, the attacker's move fails at
// depth 2 without being searched.  The tests read only the attack sets; an
// answer is assumed able to mate whenever its geometry allows a check, so
// that a claimed refutation is never wrong.
#include "prune/fac.h"

#include <bit>

#include "board/tables.h"

namespace {

constexpr int NO_FIELD = -1;

inline uint32_t piece_bit(int idx) { return 1u << idx; }
inline int dir_between(int x, int y) { return x == y ? -1 : dir_of_diff(y - x); }
inline bool is_line(int dir) { return dir >= 0 && dir < 8; }
inline bool is_jump(int dir) { return dir >= 8; }
inline bool line_of_fig(int fig, int dir) {
    if (!is_line(dir)) return false;
    if (fig == F_QUEEN) return true;
    if (fig == F_ROOK) return dir < 4;
    if (fig == F_BISHOP) return dir >= 4;
    return false;
}
inline int iabs(int x) { return x < 0 ? -x : x; }
inline bool next_to(int x, int y) {
    const int df = iabs(field_file(x) - field_file(y)), dr = iabs(field_rank(x) - field_rank(y));
    return x != y && df <= 1 && dr <= 1;
}

void forget(FacMemory& fac_mem) {
    fac_mem.q.m_from = NO_FIELD;
    fac_mem.held = false;
    fac_mem.lives = 0;
}

struct Sides {
    int attacker, defender;                     // colours
    uint32_t attacker_pieces, defender_pieces;  // their bit halves
    int attacker_king, defender_king;           // their king fields
    uint32_t attacker_king_bit;
};

Sides sides_of(const Board& b, int attacker) {
    Sides s;
    s.attacker = attacker;
    s.defender = attacker ^ 1;
    s.attacker_pieces = side_mask(s.attacker);
    s.defender_pieces = side_mask(s.defender);
    s.attacker_king = king_field(b, s.attacker);
    s.defender_king = king_field(b, s.defender);
    s.attacker_king_bit = king_bit(s.attacker);
    return s;
}

// The line walk between the two kings: the defender piece that must not be
// examined (its field), NO_FIELD for none; false when the attacker king is
// the front piece of a battery on the defending king (every king step then
// may discover a mate, so nothing is tested).
bool excluded_field(const Board& b, const Sides& s, int& x) {
    x = NO_FIELD;
    const int dir = dir_between(s.defender_king, s.attacker_king);
    if (!is_line(dir) ||
        !((b.b_f[s.attacker_king].datt | b.b_f[s.attacker_king].iatt) & s.attacker_pieces))
        return true;
    const int step = dir_tab[dir];
    int f = s.defender_king + step;
    while (f != s.attacker_king && b.b_f[f].f_c == C_EMPTY) f += step;
    if (f != s.attacker_king) {
        if (b.b_f[f].f_c != s.attacker &&
            (b.b_f[s.attacker_king].datt & s.attacker_pieces & b.b_f[f].iatt))
            x = f;
        return true;
    }
    f += step;
    while (b.b_f[f].f_c == C_EMPTY) f += step;
    const Field& y = b.b_f[f];
    if (y.f_c == s.defender && (b.b_f[s.attacker_king].iatt & y.datt & s.attacker_pieces)) x = f;
    if (y.f_c == s.attacker && (b.b_f[s.defender_king].iatt & piece_bit(y.f_idx))) return false;
    return true;
}

// Would a piece of figure fig standing on s give check to DK by its kind?
// Paths are not looked at: any geometric chance counts.
bool checks_from(const Sides& sd, int fig, int s) {
    const int dir = dir_between(s, sd.defender_king);
    switch (fig) {
        case F_PAWN: {
            const int d = sd.defender_king - s;
            if (d == pawn_att[sd.attacker][0] || d == pawn_att[sd.attacker][1]) return true;
            const int last_rank = sd.attacker == C_WHITE ? 7 : 0;
            return field_rank(s) == last_rank && dir >= 0;
        }
        case F_KNIGHT: return is_jump(dir);
        case F_BISHOP:
        case F_ROOK:
        case F_QUEEN: return line_of_fig(fig, dir);
        default: return false;
    }
}

// The answering piece on h may discover check when it moves: it is not a
// queen and stands on a line from DK that the defence opened or on which an
// attacker piece stands behind it.
bool discovers(const Board& b, const Sides& sd, int h, int f) {
    if (b.b_f[h].f_f == F_QUEEN) return false;
    const int dir = dir_between(h, sd.defender_king);
    if (!is_line(dir)) return false;
    return dir == dir_between(f, sd.defender_king) ||
           (b.b_f[h].datt & b.b_f[sd.defender_king].iatt & sd.attacker_pieces);
}

// Some answer of the pieces in `pieces` on s may mate: by discovering check,
// or, when allowed, by checking from s.
bool some_answer_mates(const Board& b, const Sides& sd, uint32_t pieces, int s, int f,
                       bool may_check_from_s, bool capture_field) {
    for (uint32_t rest = pieces & sd.attacker_pieces & ~sd.attacker_king_bit; rest;
         rest &= rest - 1) {
        const int idx = std::countr_zero(rest);
        const int h = b.piece[idx];
        const int fig = b.b_f[h].f_f;
        if (fig == F_PAWN && !capture_field && field_file(h) != field_file(s)) continue;
        if (discovers(b, sd, h, f)) return true;
        if (may_check_from_s && checks_from(sd, fig, s)) return true;
    }
    return false;
}

// Attacker pawns that can push onto the empty field s (f counts as empty).
uint32_t pawn_pushers(const Board& b, const Sides& sd, int s, int f) {
    const int fwd = pawn_fwd[sd.attacker];
    uint32_t bits = 0;
    const Field& one = b.b_f[s - fwd];
    if (one.f_c == sd.attacker && one.f_f == F_PAWN) bits |= piece_bit(one.f_idx);
    const int base_rank = sd.attacker == C_WHITE ? 1 : 6;
    const int two = s - 2 * fwd;
    if ((one.f_c == C_EMPTY || s - fwd == f) && b.b_f[two].f_c == sd.attacker &&
        b.b_f[two].f_f == F_PAWN && field_rank(two) == base_rank)
        bits |= piece_bit(b.b_f[two].f_idx);
    return bits;
}

}  // namespace

uint8_t fac_kmask(PruneStats& stats, const Board& b) {
    const Sides sd = sides_of(b, b.tomove);
    const Field* F = b.b_f;
    // 1.
    ++stats.fackm_calls;
    const uint32_t checkers = F[sd.attacker_king].datt & sd.defender_pieces;
    if (!checkers) return 0;
    // 2.
    ++stats.fackm_inchk;
    if (dir_between(sd.attacker_king, sd.defender_king) >= 0 &&
        (F[sd.attacker_king].datt & sd.attacker_pieces))
        return 0;
    // 3.
    ++stats.fackm_scans;
    const uint32_t Kd = F[sd.attacker_king].datt & sd.attacker_pieces,
                   DKi = F[sd.defender_king].iatt & sd.attacker_pieces;
    uint8_t mask = 0;
    for (int idx = sd.defender * 16; idx < sd.defender * 16 + 16; ++idx) {
        if (!(checkers & piece_bit(idx))) continue;
        const int T = b.piece[idx];
        const int dir_t = dir_between(T, sd.defender_king);
        const uint32_t Td = F[T].datt & sd.attacker_pieces, Ti = F[T].iatt & sd.attacker_pieces;
        if ((Td & DKi) && is_line(dir_t)) continue;
        if (Kd || (Td & F[sd.attacker_king].iatt)) {
            if (DKi) continue;
            if ((Td | Ti) && is_line(dir_t)) continue;
            if ((Td & F[sd.attacker_king].iatt) &&
                is_line(dir_between(sd.attacker_king, sd.defender_king)))
                continue;
        }
        const int fig = F[T].f_f;
        int lo, hi;
        if (fig == F_BISHOP) {
            lo = 4, hi = 7;
        } else if (fig == F_ROOK) {
            lo = 0, hi = 3;
        } else if (fig == F_QUEEN) {
            lo = 0, hi = 7;
        } else {
            continue;
        }
        for (int i = lo; i <= hi; ++i) {
            const int S = sd.attacker_king + dir_tab[i];
            const Field& fs = F[S];
            if (S == T || fs.f_c == C_BORDER || fs.f_c == sd.attacker ||
                (fs.datt & sd.defender_pieces))
                continue;
            const int B = dir_between(S, sd.defender_king);
            if (is_line(B)) {
                const uint32_t Sdi = (fs.datt | fs.iatt) & sd.attacker_pieces;
                if (fs.f_c == C_EMPTY && (Td & DKi & Sdi) && B == dir_t) continue;
                if (fs.f_c == sd.defender) {
                    if (fs.datt & sd.attacker_pieces & F[sd.defender_king].iatt) continue;
                    if (((fs.iatt & Td) || (Ti & fs.datt)) && B == dir_t) continue;
                }
            }
            ++stats.fackm_dirs;
            mask = uint8_t(mask | (1u << i));
        }
    }
    return mask;
}

const Move* fac_test(FacMemory& fac_mem, PruneStats& stats, const Board& b, const Movelist& def) {
    const Sides sd = sides_of(b, b.tomove ^ 1);
    const Field* F = b.b_f;
    // 1.
    ++stats.fac_calls;
    if (!def.ml_first) return nullptr;
    // 2.
    int X;
    if (!excluded_field(b, sd, X)) return nullptr;
    // 3.
    ++stats.fac_scans;
    // Defender pieces behind which the attacker king stands on a line.
    const uint32_t behind_k = F[sd.attacker_king].iatt & sd.defender_pieces;
    for (const Move* q = def.ml_first; q; q = q->link) {
        const int f = q->m_from, t = q->m_to;
        if (f == sd.defender_king || f == X) continue;
        const bool pawn = F[f].f_f == F_PAWN;
        const bool double_step = pawn && iabs(t - f) == 32;
        int checker = NO_FIELD, o = 0;
        // 3.1 A check discovered by leaving f.
        const int L = (behind_k & F[f].datt) ? dir_between(f, sd.attacker_king) : -1;
        if (is_line(L) && dir_between(t, sd.attacker_king) != L) {
            int r = f - dir_tab[L];
            while (F[r].f_c == C_EMPTY) r -= dir_tab[L];
            if (F[r].f_c == sd.defender && (F[sd.attacker_king].iatt & piece_bit(F[r].f_idx))) {
                if (double_step) continue;
                checker = r;
                o = dir_tab[L];
            }
        }
        if (checker == NO_FIELD) {
            // 3.2
            if (pawn && (double_step || (b.b_ep >= 0 && t == b.b_ep + pawn_fwd[sd.defender])))
                continue;
            // 3.3 A check by the moved piece.
            const int dk = dir_between(t, sd.attacker_king);
            if (dk < 0) continue;  // on no line nor jump to the king: no piece checks from t
            switch (q->m_fig) {
                case F_PAWN:
                    if (sd.attacker_king - t == pawn_att[sd.defender][0] ||
                        sd.attacker_king - t == pawn_att[sd.defender][1])
                        checker = t, o = sd.attacker_king - t;
                    break;
                case F_KNIGHT:
                    if (is_jump(dk)) checker = t, o = sd.attacker_king - t;
                    break;
                case F_BISHOP:
                case F_ROOK:
                case F_QUEEN:
                    if (line_of_fig(q->m_fig, dk)) {
                        int s = t + dir_tab[dk];
                        while (s != sd.attacker_king && F[s].f_c == C_EMPTY) s += dir_tab[dk];
                        if (s == sd.attacker_king) checker = t, o = dir_tab[dk];
                    }
                    break;
                default: break;
            }
            if (checker == NO_FIELD) continue;
        }
        // 4. The answers to the check.
        ++stats.fac_checks;
        uint32_t V = sd.attacker_pieces & ~sd.attacker_king_bit;
        if (F[t].f_c == sd.attacker) V &= ~piece_bit(F[t].f_idx);
        const int dc = dir_between(sd.defender_king, checker);
        const bool far = !is_line(dc) || F[checker + dir_tab[dc]].f_c == C_BORDER;
        bool mates = false;
        for (int s = checker; s != sd.attacker_king && !mates; s += o) {
            uint32_t H = F[s].datt & V;
            if (s != checker) H |= pawn_pushers(b, sd, s, f) & V;
            if (is_line(dir_between(f, s))) H |= F[f].datt & F[s].iatt & V;
            mates = some_answer_mates(b, sd, H, s, f, s == checker || !far, s == checker);
        }
        if (mates) continue;
        // 5.
        ++stats.fac_succ;
        if (next_to(checker, sd.attacker_king)) {
            fac_mem.q = *q;
            fac_mem.q.link = nullptr;
            fac_mem.idx = F[f].f_idx;
            fac_mem.held = true;
            fac_mem.lives = 1;
        }
        return q;
    }
    return nullptr;
}

bool fac_remembered(const FacMemory& fac_mem) { return fac_mem.held; }

bool fac_again(FacMemory& fac_mem, PruneStats& stats, const Board& b) {
    const Sides sd = sides_of(b, b.tomove ^ 1);
    const Field* F = b.b_f;
    // 1.
    ++stats.fact_calls;
    bool ok = false;
    if (fac_mem.held) {
        const int f = fac_mem.q.m_from, t = fac_mem.q.m_to;
        // 2. The same piece still stands on f.
        if (F[f].f_c == sd.defender && F[f].f_idx == fac_mem.idx) {
            ++stats.fact_cand;
            // 3. The defence is legal and checks from next to the king.
            const int fig = F[f].f_f;
            const int dk = dir_between(t, sd.attacker_king);
            const bool checks = fig == F_KNIGHT ? is_jump(dk) : line_of_fig(fig, dk);
            const int df = dir_between(f, sd.defender_king);
            int X;
            const bool applies =
                !(F[sd.defender_king].datt & sd.attacker_pieces & ~sd.attacker_king_bit) &&
                checks && (F[t].datt & piece_bit(F[f].f_idx)) && F[t].f_c != sd.defender &&
                next_to(t, sd.attacker_king) &&
                (!is_line(df) || !(F[f].datt & F[sd.defender_king].iatt & sd.attacker_pieces)) &&
                excluded_field(b, sd, X) && X != f;
            if (applies) {
                // 4. Only captures of the checker answer it.
                const uint32_t H = ((F[t].datt | (F[f].datt & F[t].iatt)) & sd.attacker_pieces) &
                                   ~sd.attacker_king_bit;
                ok = !some_answer_mates(b, sd, H, t, f, true, true);
            }
        }
    }
    if (ok) {
        ++stats.fact_succ;
        return true;
    }
    // 5.
    if (fac_mem.lives >= 2)
        --fac_mem.lives;
    else
        forget(fac_mem);
    return false;
}

void fac_reset(FacMemory& fac_mem) { forget(fac_mem); }
