// Mate in one: can the side to move give checkmate with one move?
#pragma once
#include <cstdint>
#include "board/board.h"
#include "search/ana.h"
#include "search/search_context.h"

// Returns 3 (mates in 1), 2 (no mate in 1) or 126 (attacker has a bare
// king).  With a request its solution list receives every mating move in
// candidate order and its key slot the last one; with a key slot alone the
// first mate found ends the search.  The board is restored before return.
AnaResult do1mate(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr);

// Outcomes of the calls: [0] not solved, [1] solved ("m1" statistics line).
extern uint32_t m1_outcome[2];
