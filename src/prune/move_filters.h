// The tests an attacker move meets before it is played.  Each rejects a
// move it can prove to fail, with the reason the refutation table prints
// and the depth the move is known to fail at; a move none rejects is
// played.  The search asks them in a fixed order (attacker_move_filters in
// search/do_ana.cpp); the promotion memory depends on the moves before.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"
#include "ground/options.h"
#include "ground/verdict.h"
#include "movegen/check_attr.h"
#include "movegen/movelist.h"
#include "prune/fac.h"
#include "prune/mate2_filter.h"
#include "prune/prune_state.h"
#include "prune/reasons.h"

// Why a move is not played: the reason code, and the greatest depth at
// which it is known to fail.
struct Rejection {
    int code;
    int depth;
};

// The traces of -e: "what" and the move skipped.
void trace_skip(const char* what, const Board& b, const Move& w);
void trace_fac_king(uint8_t mask, const Board& b, const Move& w);

// The check filter, with one move to go in a direct mate (direct_mate) or
// stalemate (direct_stale) and the list's check attributes computed: only
// a check can mate, and only a move that does not check can stalemate.
inline bool check_filter_rejects(bool direct_mate, bool direct_stale, const Movelist& att,
                                 const Move& w, int h, Rejection& r) {
    if (!(direct_mate || direct_stale) || h != 1 || !(att.ml_flags & ML_ATTR_DONE)) return false;
    const bool checks = w.m_attr & CK_ANY;
    if (direct_mate && !checks) {
        r = {RC_NOT_CHECK, 1};
        return true;
    }
    if (direct_stale && checks) {
        r = {RC_IS_CHECK, 1};
        return true;
    }
    return false;
}

// A defender that must keep its last piece (last_piece) loses the goal
// when w takes it: w fails at every depth.
inline bool takes_last_piece(bool last_piece, const Board& b, const Move& w, Rejection& r) {
    if (!last_piece || b.b_f[w.m_to].f_c == C_EMPTY) return false;
    r = {RC_DEF_NAKED, NEVER};
    return true;
}

// Is w, on the board before it, a promotion?
inline bool is_promotion(const Board& b, const Move& w) { return b.b_f[w.m_from].f_f != w.m_fig; }

// The promotion memory of one frame: a promotion on the square where the
// previous promotion of the same pawn was refuted fails as deep (the
// figure promoted to is all that differs).  It lives in the frame and is
// cleared at the start of each iteration.
struct PromotionMemory {
    int from = -1, to = -1;  // the promotion refuted last
    int depth = 0;           // the depth it fails at; 0: none remembered
    bool promotes = false;   // the attacker move being answered is a promotion

    void clear() {
        from = to = -1;
        depth = 0;
    }
    // Before attacker move w at depth h: true with r when w is rejected.
    // Also takes whether w promotes, which remember needs once w is played.
    bool rejects(const Board& b, const Move& w, int h, Rejection& r) {
        promotes = is_promotion(b, w);
        if (promotes) {
            if (depth >= h && from == w.m_from && to == w.m_to) {
                r = {RC_PROM_BEATEN, depth};
                return true;
            }
            depth = 0;
        } else if (depth >= h) {
            depth = 0;
        }
        return false;
    }
    // Reply q refutes w, which fails at depth s: a promotion refuted by the
    // capture of the promoted piece is remembered.
    void remember(const Move& w, const Move& q, int s) {
        if (promotes && q.m_to == w.m_to) {
            from = w.m_from;
            to = w.m_to;
            depth = s;
        }
    }
};

// The FAC king mask of one depth-2 iteration of a direct mate: the king
// moves in the directions fac_kmask found, which cannot start a mate in 2.
struct FacKingMask {
    uint8_t mask = 0;  // bit per line direction; 0: the mask is off
    int king = -1;     // the attacking king's field

    void clear() {
        mask = 0;
        king = -1;
    }
    // Attacker to move: takes the mask of this position.
    void take(PruneStats& stats, const Board& b) {
        mask = fac_kmask(stats, b);
        king = king_field(b, b.tomove);
    }
    bool rejects(PruneStats& stats, const Board& b, const Move& w, int h, Rejection& r) const {
        if (!mask || w.m_from != king) return false;
        const int dir = dir_of_diff(w.m_to - w.m_from);
        if (dir < 0 || dir >= 8 || !((mask >> dir) & 1)) return false;
        ++stats.fackm_used;
        if (opt.e_level & 2) trace_fac_king(mask, b, w);
        r = {RC_FAC_KING, h};
        return true;
    }
};

// The mate-in-2 filter, while entered for this iteration (active): rejects
// w when m2_cand does, at depth h (2).
inline bool m2_rejects(bool active, M2State& m2, PruneStats& stats, double& cost, const Board& b,
                       const Move& w, M2Masks& masks, int h, Rejection& r) {
    if (!active) return false;
    const int code = m2_cand(m2, stats, cost, b, w, masks);
    if (code == M2_EXECUTE) return false;
    r = {code, h};
    if (opt.e_level & 32) trace_skip("m2 skips\t", b, w);
    return true;
}
