// Stalemate in one: can the side to move stalemate the opponent with one move?
#pragma once
#include <cstdint>
#include "board/board.h"
#include "search/ana.h"
#include "search/search_context.h"

// Solved in 1, fails within 1, or never (both kings bare).  The request is served as by do1mate:
// every stalemating move in the order of the generated list, the last one in the key slot, and with
// a key slot alone the first one ends the search.  The board is restored.
Verdict do1stale(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr);
// Its outcomes are counted in the context's statistics (p1_outcome).
