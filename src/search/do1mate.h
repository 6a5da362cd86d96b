// Mate in one: can the side to move give checkmate with one move?
#pragma once
#include <cstdint>
#include "board/board.h"
#include "search/ana.h"
#include "search/search_context.h"

// Solved in 1, fails within 1, or never (the attacker has a bare king).  With a request its
// solution list receives every mating move in candidate order and its key slot the last one; with a
// key slot alone the first mate found ends the search.  The board is restored before return.
Verdict do1mate(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr);
// Its outcomes are counted in the context's statistics (m1_outcome).
