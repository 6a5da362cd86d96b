// Mate in one.  This is the innermost analysis of every direct-mate search,
// so it looks only at the candidates of the mate-move generator, executes
// only those that give check, and asks the full generator only whether the
// defender has a reply, never for the replies themselves.
#include "search/do1mate.h"

#include "board/move_exec.h"
#include "ground/options.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/search_stats.h"

Verdict do1mate(SearchContext& ctx, Board& b, const AnaRequest* req) {
    Movelist* sol = req ? req->sol_list : nullptr;
    if (sol) ml_clear(*sol);

    const int att = b.tomove;
    const int def = att ^ 1;
    if (opt.stats >= 2) count_piece_dist(ctx.stats, b.b_cnt[att], b.b_cnt[def]);

    Verdict res = Verdict::fails_within(1);
    if (b.b_cnt[att] <= 1) {
        res = Verdict::never();  // a bare king never mates
    } else {
        ctx.cost_done += 2;
        Movelist ml;
        if (!move1gen(b, ml)) {
            count_cand_list(ctx.stats, 0);
        } else {
            count_cand_list(ctx.stats, ml_count(ml));
            ml_ck_attr(b, ml);
            if (b.trace) ana_progress(*b.trace, 1);
            const bool attr_known = ml.ml_flags & ML_ATTR_DONE;
            for (Move* m = ml.ml_first; m; m = m->link) {
                if (attr_known && (m->m_attr & CK_ANY) == 0) continue;  // no check, no mate
                move_exec(b, *m);
                ctx.cost_done += 1;
                count_att_exec(ctx.stats, 1);
                bool mates = false;
                if (in_check(b, def)) {
                    mates = !move_gen(b, nullptr);
                    ctx.cost_done += 1;
                }
                move_undo(b);
                if (!mates) continue;
                res = Verdict::solved_in(1);
                if (!ana_take_key(req, *m)) break;
            }
            if (sol && ml_count(*sol) > 0) ml_relink(*sol);
        }
    }
    ++ctx.stats.m1_outcome[res.solved()];
    return res;
}
