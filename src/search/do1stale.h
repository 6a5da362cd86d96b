// Stalemate in one: can the side to move stalemate the opponent with one move?
#pragma once
#include <cstdint>
#include "board/board.h"
#include "search/ana.h"
#include "search/search_context.h"

// Returns 3 (stalemates in 1), 2 (no stalemate in 1) or 126 (both kings
// bare).  The request is served as by do1mate: every stalemating move in
// the order of the generated list, the last one in the key slot, and with a
// key slot alone the first one ends the search.  The board is restored.
AnaResult do1stale(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr);

// Outcomes of the calls: [0] not solved, [1] solved ("p1" statistics line).
extern uint32_t p1_outcome[2];
