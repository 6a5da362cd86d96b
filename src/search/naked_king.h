// Bounds for sides reduced to king and at most one piece.
#pragma once
#include "board/board.h"

// Attacker to move, defender bare, attacker king plus one piece: no
// solution in fewer than the returned moves (64 never; 0 or -1 no bound).
int naked_bound(const Board& b);
// Defender to move: true when the defender wins the attacker's last piece.
bool att_naked(const Board& b);
// Selfmate, defender (to move) with king and queen: true when the attacker
// move just made fails.
bool sm_has_tfac(const Board& b);
