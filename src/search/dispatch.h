// The one entry through which the driver and the solution output ask
// whether the side to move can reach the goal of the current job type.
#pragma once
#include "board/board.h"
#include "board/move_exec.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/refu_tab.h"
#include "search/search_context.h"

// Analyses `depth` moves (at least 0) for the current job type.  A request
// is built only when `sol` or `key` is given (a table alone is ignored).
// The Board is unchanged on return.
Verdict ana_dispatch(SearchContext& ctx, Board& b, int depth, Movelist* sol, Move* key,
                     RefuTab* refu);

// The question of a job: can the side to move reach the goal, playing at
// least one of the `depth` moves?  As ana_dispatch, except where the goal
// holds already (a self or help attacker, or the side to move of a
// stalemate kind, without a legal move): the recursion counts that as
// reached in 0 moves, but a job that asks for moves has no solution then,
// at no depth.
Verdict ana_job(SearchContext& ctx, Board& b, int depth, Movelist* sol, Move* key, RefuTab* refu);

// Progress line of trace t at the start of an iteration of depth h; the
// callers call it when their board is traced.
void ana_progress(ExecTrace& t, int h);
