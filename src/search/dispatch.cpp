// Dispatch by job type and depth: the one-move solvers at the leaves, the
// help search for help play, the general recursion for the rest.
#include "search/dispatch.h"

#include <cstdio>

#include "board/move_exec.h"
#include "ground/panic.h"
#include "input/job.h"
#include "movegen/move_gen.h"
#include "search/do1mate.h"
#include "search/do1self.h"
#include "search/do1stale.h"
#include "search/do_ana.h"
#include "search/do_help.h"

AnaResult ana_dispatch(Board& b, int depth, Movelist* sol, Move* key, RefuTab* refu) {
    AnaRequest request{sol, key, refu};
    const AnaRequest* req = (sol || key) ? &request : nullptr;
    switch (job.jobtype) {
        case JT_MATE: return depth <= 1 ? do1mate(b, req) : do_ana(b, depth, req);
        case JT_STALE: return depth <= 1 ? do1stale(b, req) : do_ana(b, depth, req);
        case JT_SELFMATE:
            if (depth <= 0) return do0goal(b, sol, key);
            return depth == 1 ? do1selfmate(b, req, nullptr, nullptr, nullptr)
                              : do_ana(b, depth, req);
        case JT_SELFSTALE:
            if (depth <= 0) return do0goal(b, sol, key);
            return depth == 1 ? do1selfstale(b, req, nullptr, nullptr, nullptr)
                              : do_ana(b, depth, req);
        case JT_HELPMATE:
        case JT_HELPSTALE: {
            return ana_in_moves(do_help(b, 2 * depth, sol, key));
        }
        default: panic("jobtype %d", job.jobtype);
    }
}

AnaResult ana_job(Board& b, int depth, Movelist* sol, Move* key, RefuTab* refu) {
    const AnaResult r = ana_dispatch(b, depth, sol, key, refu);
    // Only a side without a move reaches a goal in 0 moves; the generator
    // is asked only then, so that ordinary jobs count no extra call.
    if (!ana_solved(r) || ana_moves(r) > 0 || move_gen(b, nullptr)) return r;
    return ANA_NEVER;
}

void ana_progress(int h) {
    trace_reset_level();
    if (trace_st.nest <= 1) {
        std::printf("+++ depth %d ...\n", h);
        std::fflush(stdout);
    }
}
