// Selfmate and selfstalemate at the shortest depths.  Both depth-1 solvers
// answer hopeless material before generating anything, reject an attacker
// move as soon as one defender reply has the wrong check attribute, and ask
// the full generator only whether the attacker has a reply.  The selfmate
// solver also drops most non-keys by a flight-square test on the attack
// sets, without executing them.
#include "search/do1self.h"

#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "board/move_exec.h"
#include "board/tables.h"
#include "ground/options.h"
#include "ground/panic.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/search_stats.h"

// A move is discarded only when the defender's king certainly keeps a
// flight that is not attacked after it and stepping there uncovers no check
// on the attacker's king: the king step is then a reply that does not mate.
// Every approximation errs towards keeping the move.
void sm1_flights_prepare(const Board& b, Sm1Flights& ff) {
    const int att = b.tomove;
    ff.def = att ^ 1;
    ff.k = king_field(b, ff.def);
    ff.ak = king_field(b, att);
    ff.amask = side_mask(att);
    ff.free_sq = ff.xfree = ff.single = 0;
    ff.xset = ff.singleset = 0;
    const Field& fk = b.b_f[ff.k];
    for (int i = 0; i < 8; ++i) {
        const Field& n = b.b_f[ff.k + dir_tab[i]];
        if (n.f_c == C_BORDER || n.f_c == ff.def) continue;
        const Field& o = b.b_f[ff.k - dir_tab[i]];
        const uint32_t v = n.datt & ff.amask;
        // Line pieces that would reach N with one piece fewer on their line,
        // including the line through O and K the king opens by stepping to N.
        const uint32_t w = ff.amask & ((((o.iatt | o.datt) & fk.iatt)) | n.iatt);
        if (v == 0) {
            ff.free_sq |= 1u << i;
            if (w) {
                ff.xfree |= 1u << i;
                ff.xset |= w;
            }
        } else if (w == 0 && (v & (v - 1)) == 0) {
            ff.single |= 1u << i;
            ff.singleset |= v;
        }
    }
}

namespace {

// Flights left after a move from h: x-rays through h may close some.
unsigned flights_after(const Board& b, const Sm1Flights& ff, int h, Sm1Filter& count) {
    unsigned j = ff.free_sq;
    if (j) {
        ++count.esc;
        if (b.b_f[h].datt & ff.xset) j = ff.free_sq & ~(area_bits(F_QUEEN, h - ff.k) & ff.xfree);
    }
    return j;
}

// Squares that piece x alone guarded become flights once it has left.
unsigned freed_by(const Board& b, const Sm1Flights& ff, int x) {
    unsigned j = 0;
    if ((ff.singleset >> x) & 1)
        for (int i = 0; i < 8; ++i)
            if (((ff.single >> i) & 1) && ((b.b_f[ff.k + dir_tab[i]].datt >> x) & 1)) j |= 1u << i;
    return j;
}

bool on_line(int dir) { return dir >= 0 && dir <= 7; }

}  // namespace

bool sm1_flights_keep(const Board& b, const Sm1Flights& ff, const Move& m, Sm1Filter& count) {
    ++count.tests;
    const int h = m.m_from, f = m.m_to, fig = m.m_fig, x = m.m_idx;
    const Field* bf = b.b_f;
    const uint32_t dmask = side_mask(ff.def);
    if (fig == F_KING) {
        if (!(bf[f].datt & ((1u << 0) | (1u << 16)))) return true;  // castling
        unsigned j = flights_after(b, ff, h, count) | freed_by(b, ff, x);
        if ((j & 0xff & ~area_bits(F_KING, f - ff.k)) == 0) return true;
        const int r = dir_of_diff(ff.k - f);
        if (!on_line(r)) return false;
        if (bf[ff.k + dir_tab[r]].f_c == C_BORDER) return false;
        // A defender line piece screened by its king from the king's new or
        // old field: the flight step would give check.
        return ((bf[f].iatt | bf[h].iatt) & bf[ff.k].datt & dmask) != 0;
    }
    const int diff = f - h;
    if (bf[h].f_f == F_PAWN && bf[f].f_c == C_EMPTY && (diff & 1)) return true;  // e.p.
    unsigned j = flights_after(b, ff, h, count);
    if ((bf[f].datt >> (ff.def * 16)) & 1) {
        // F is next to the king: unprotected, the mover can be taken.
        const bool guarded =
            (ff.amask & ~(1u << x) & bf[f].datt) || (ff.amask & bf[f].iatt & bf[h].datt);
        if (!guarded) j |= 1u << dir_of_diff(f - ff.k);
    }
    j |= freed_by(b, ff, x);
    if ((j & 0xff & ~area_bits(fig, f - ff.k)) == 0) return true;
    const int r = dir_of_diff(ff.k - ff.ak);
    if (!on_line(r)) return false;
    if (bf[ff.k + dir_tab[r]].f_c == C_BORDER) return false;
    if (bf[ff.k].datt & bf[ff.ak].iatt & dmask) return true;
    return dir_of_diff(h - ff.ak) == r;
}

namespace {

// The common frame of the two depth-1 solvers; mate_goal selects selfmate.
Verdict do1self(SearchContext& ctx, Board& b, const AnaRequest* req, Movelist* list,
                int* list_depth, AcmNode** node_out, bool mate_goal) {
    const double cost_at_entry = ctx.cost_done;
    Movelist* sol = req ? req->sol_list : nullptr;
    Move* key = req ? req->key_move : nullptr;
    if (sol) ml_clear(*sol);
    if (node_out) *node_out = nullptr;

    const int att = b.tomove;
    const int def = att ^ 1;
    if (opt.stats >= 2) count_piece_dist(ctx.stats, b.b_cnt[att], b.b_cnt[def]);

    Verdict res = Verdict::fails_within(1);
    double c = 0;
    AcmNode* node = nullptr;
    bool skip_captures;
    Movelist local;
    Movelist* ml = list ? list : &local;

    // A bare king cannot give mate; two bare kings never stalemate.
    if (mate_goal ? b.b_cnt[def] == 1 : (b.b_cnt[att] == 1 && b.b_cnt[def] == 1)) {
        res = Verdict::never();
        goto done;
    }
    // Capturing the defender's last piece leaves it (and, in a
    // selfstalemate against a bare king, both sides) with a bare king.
    skip_captures = mate_goal ? b.b_cnt[def] == 2 : (b.b_cnt[att] == 1 && b.b_cnt[def] == 2);

    c = 1;
    if (ctx.acm_flags & ACM_USE) {
        node = acm_search(*ctx.memory, b);
        ctx.stats.acm_lookups += 1.0;
        if (node_out) *node_out = node;
        c = 2;
        // The analysis whose answer is printed does not read its own node:
        // what it holds depends on the jobs before and on the threads'
        // timing (SearchContext::exact_answers).
        if (node && (ctx.acm_flags & ACM_TRUST) && !(req && ctx.exact_answers)) {
            const Verdict known = acm_verdict(*node);
            if (known.moves() >= 2) {
                acm_note_used(*ctx.memory, Verdict::fails_within(1));
                acm_release(*ctx.memory, node);
                res = Verdict::fails_within(known.failure_depth());
                goto done;
            }
            if (known.moves() == 1 && !((sol || key) && known.solved())) {
                acm_note_used(*ctx.memory, known);
                acm_release(*ctx.memory, node);
                res = known;
                goto done;
            }
        }
    }

    c += 1;
    if (list && list_depth) *list_depth = 9999;
    if (!move_gen(b, ml)) {
        count_cand_list(ctx.stats, 0);
        // Already mated (stalemated): the goal is reached with no move.
        res = in_check(b, att) == mate_goal ? Verdict::solved_in(0) : Verdict::never();
        if (node) {
            acm_note(*ctx.memory, node, res, c + (ctx.cost_done - cost_at_entry));
            acm_release(*ctx.memory, node);
        }
        goto done;
    }
    {
        count_cand_list(ctx.stats, ml_count(*ml));
        Sm1Flights ff;
        if (mate_goal) {
            ml_ck_attr(b, *ml);
            sm1_flights_prepare(b, ff);
        }
        if (b.trace) ana_progress(*b.trace, 1);

        bool noted = false;
        Movelist dl;
        for (Move* m = ml->ml_first; m; m = m->link) {
            if (skip_captures && b.b_f[m->m_to].f_c != C_EMPTY) continue;
            if (mate_goal && !sm1_flights_keep(b, ff, *m, ctx.stats.sm1tst)) {
                ++ctx.stats.sm1tst.succ;
                continue;
            }
            move_exec(b, *m);
            count_att_exec(ctx.stats, 1);
            c += 1;
            bool ok = move_gen(b, &dl) != 0;  // no reply: no goal either
            if (ok) {
                ml_ck_attr(b, dl);
                ok = every_defence_reaches_goal(ctx, b, dl, mate_goal, c);
            }
            move_undo(b);
            if (!ok) continue;
            if (node && !noted) {
                acm_note(*ctx.memory, node, Verdict::solved_in(1),
                         c + (ctx.cost_done - cost_at_entry));
                noted = true;
            }
            res = Verdict::solved_in(1);
            if (!ana_take_key(req, *m)) break;
        }
        if (sol && ml_count(*sol) > 0) ml_relink(*sol);
        if (node) {
            if (!res.solved())
                acm_note(*ctx.memory, node, Verdict::fails_within(1),
                         c + (ctx.cost_done - cost_at_entry));
            acm_release(*ctx.memory, node);
        }
    }

done:
    ctx.cost_done += c;
    ++(mate_goal ? ctx.stats.sm1_outcome : ctx.stats.sp1_outcome)[res.solved()];
    return res;
}

}  // namespace

bool every_defence_reaches_goal(SearchContext& ctx, Board& b, const Movelist& def, bool mate_goal,
                                double& work) {
    for (const Move* q = def.ml_first; q; q = q->link)
        if (((q->m_attr & CK_ANY) != 0) != mate_goal) return false;
    const int att = b.tomove ^ 1;
    for (const Move* q = def.ml_first; q; q = q->link) {
        move_exec(b, *q);
        count_def_exec(ctx.stats, 1);
        work += 1;
        // The attacker must be left without a move, and in check exactly
        // for a selfmate: the check attributes miss some discovered checks,
        // so its king itself is judged.
        const bool goal = !move_gen(b, nullptr) && in_check(b, att) == mate_goal;
        move_undo(b);
        if (!goal) return false;
    }
    return true;
}

Verdict do0goal(SearchContext& ctx, const Board& b, Movelist* sol, Move* key) {
    if (!(ctx.job_flags & (JF_SELF | JF_HELP))) panic("jobtype %d", ctx.jobtype);
    if (sol) ml_clear(*sol);
    if (key) key->m_from = -1;
    const bool goal_mate = ctx.job_flags & JF_MATE;
    if (in_check(b, b.tomove) != goal_mate) return Verdict();
    ctx.cost_done += 1;
    return move_gen(b, nullptr) ? Verdict() : Verdict::solved_in(0);
}

Verdict do1selfmate(SearchContext& ctx, Board& b, const AnaRequest* req, Movelist* list,
                    int* list_depth, AcmNode** node_out) {
    return do1self(ctx, b, req, list, list_depth, node_out, true);
}

Verdict do1selfstale(SearchContext& ctx, Board& b, const AnaRequest* req, Movelist* list,
                     int* list_depth, AcmNode** node_out) {
    return do1self(ctx, b, req, list, list_depth, node_out, false);
}
