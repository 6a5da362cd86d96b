// The -g job mode: dumps the board and prints what the full and the
// mate-move generators produce, in long and in short notation.
#pragma once
#include "board/board.h"
#include "movegen/movelist.h"

// Uses the job's list for both generators (it is overwritten).
void movegen_test(Board& b, Movelist& l);
// The list in long notation, then in short notation with check attributes
// (this reorders the list: checking moves first).
void print_movelist_check(const Board& b, Movelist& l);
