// Lower bound of a direct mate by an attacker whose only pieces besides the
// king are pawns.
#pragma once
#include "board/board.h"

// At least h, at most 63: no mate exists in fewer moves.  debug 0, or 2 traced.
int a2b_bound(const Board& b, int h, int debug);
