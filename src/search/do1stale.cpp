// Stalemate in one.  Checking moves are dropped by their check attribute
// without being executed; after a quiet move the defender's replies are only
// asked for, never listed.
#include "search/do1stale.h"

#include "board/move_exec.h"
#include "ground/options.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/search_stats.h"

Verdict do1stale(SearchContext& ctx, Board& b, const AnaRequest* req) {
    Movelist* sol = req ? req->sol_list : nullptr;
    if (sol) ml_clear(*sol);

    const int att = b.tomove;
    const int def = att ^ 1;
    if (opt.stats >= 2) count_piece_dist(ctx.stats, b.b_cnt[att], b.b_cnt[def]);

    Verdict res = Verdict::fails_within(1);
    double cost = 0;
    // King against king: nobody can ever be stalemated.  A bare attacking
    // king against more material is analysed normally.
    if (b.b_cnt[att] <= 1 && b.b_cnt[def] <= 1) {
        res = Verdict::never();
    } else {
        Movelist ml;
        cost = 2;
        if (!move_gen(b, &ml)) {
            count_cand_list(ctx.stats, 0);
        } else {
            count_cand_list(ctx.stats, ml_count(ml));
            ml_ck_attr(b, ml);
            if (b.trace) ana_progress(*b.trace, 1);
            for (Move* m = ml.ml_first; m; m = m->link) {
                if (m->m_attr & CK_ANY) continue;  // a checking move cannot stalemate
                move_exec(b, *m);
                count_att_exec(ctx.stats, 1);
                // A quiet-looking move that checks after all cannot
                // stalemate either; cheap to rule out here.
                if (in_check(b, def)) {
                    move_undo(b);
                    continue;
                }
                const bool has_reply = move_gen(b, nullptr);
                cost += 2;
                move_undo(b);
                if (has_reply) continue;
                res = Verdict::solved_in(1);
                if (!ana_take_key(req, *m)) break;
            }
            if (sol && ml_count(*sol) > 0) ml_relink(*sol);
        }
    }
    ctx.cost_done += cost;
    ++ctx.stats.p1_outcome[res.solved()];
    return res;
}
