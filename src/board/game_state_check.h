// Tests of the e.p. and castling state against the position; messages go
// through the board report given.
#pragma once
#include "board/board.h"
#include "board/verify.h"

// The e.p. pawn must be the opponent's pawn with the two fields behind it
// empty.  Nothing is tested when b_ep is negative.
void ep_check(BoardReport& rep, const Board& b);
// Each castling right of the colour needs its king and rook at home.
void castle_check(BoardReport& rep, const Board& b, int colour);
