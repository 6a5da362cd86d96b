// The general analysis: iterative deepening over the attacker's moves, each
// answered by every defender move, for depths of 2 or more of the direct and
// self types (and for help play through the help search).
#pragma once
#include "board/board.h"
#include "search/ana.h"
#include "search/search_context.h"

// Analyses `depth` moves (at least 1) with the side to move as attacker.
// `req` may be null.  The Board is exactly as on entry when it returns.
Verdict do_ana(SearchContext& ctx, Board& b, int depth, const AnaRequest* req);
