// Dispatch by job type and depth: the one-move solvers at the leaves, the
// help search for help play, the general recursion for the rest.
#include "search/dispatch.h"

#include <cstdio>

#include "board/move_exec.h"
#include "ground/panic.h"
#include "movegen/move_gen.h"
#include "search/do1mate.h"
#include "search/do1self.h"
#include "search/do1stale.h"
#include "search/do_ana.h"
#include "search/do_help.h"

Verdict ana_dispatch(SearchContext& ctx, Board& b, int depth, Movelist* sol, Move* key,
                     RefuTab* refu) {
    AnaRequest request{sol, key, refu};
    const AnaRequest* req = (sol || key) ? &request : nullptr;
    switch (ctx.jobtype) {
        case JT_MATE: return depth <= 1 ? do1mate(ctx, b, req) : do_ana(ctx, b, depth, req);
        case JT_STALE: return depth <= 1 ? do1stale(ctx, b, req) : do_ana(ctx, b, depth, req);
        case JT_SELFMATE:
            if (depth <= 0) return do0goal(ctx, b, sol, key);
            return depth == 1 ? do1selfmate(ctx, b, req, nullptr, nullptr, nullptr)
                              : do_ana(ctx, b, depth, req);
        case JT_SELFSTALE:
            if (depth <= 0) return do0goal(ctx, b, sol, key);
            return depth == 1 ? do1selfstale(ctx, b, req, nullptr, nullptr, nullptr)
                              : do_ana(ctx, b, depth, req);
        case JT_HELPMATE:
        case JT_HELPSTALE: {
            return in_moves(do_help(ctx, b, 2 * depth, sol, key));
        }
        default: panic("jobtype %d", ctx.jobtype);
    }
}

Verdict ana_job(SearchContext& ctx, Board& b, int depth, Movelist* sol, Move* key, RefuTab* refu) {
    const ExactAnswers printed(ctx);
    const Verdict v = ana_dispatch(ctx, b, depth, sol, key, refu);
    // Only a side without a move reaches a goal in 0 moves; the generator
    // is asked only then, so that ordinary jobs count no extra call.
    if (!v.solved() || v.moves() > 0 || move_gen(b, nullptr)) return v;
    return Verdict::never();
}

void ana_progress(ExecTrace& t, int h) {
    trace_reset_level(t);
    if (t.nest <= 1) {
        std::printf("+++ depth %d ...\n", h);
        std::fflush(stdout);
    }
}
