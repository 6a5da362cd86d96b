// Moves of a side left with its king and one piece, in searches where a
// bare king cannot reach the goal: only moves that keep the piece.
#pragma once
#include "board/board.h"
#include "movegen/move_gen.h"
#include "movegen/movelist.h"

// 1 when a move was stored, else 0; with a null list, or when the side to
// move does not have exactly two pieces, the same as move_gen.  A move is
// left out only when the opponent can take the piece at once after it;
// the moves come in the order: the piece's moves, king moves, castling.
int ala_move_gen(const Board& b, Movelist* l);

// Its calls and moves are counted in the board's counters (mgl, in the
// layout of the full generator's; reported as "mG").
