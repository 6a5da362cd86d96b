// The set-up check: rejects boards that the input syntax allows but the
// search cannot handle.  The e.p. and castling tests it shares with the
// consistency check (ep_check, castle_check) live with the board.
#pragma once

#include "board/game_state_check.h"

struct Board;

// Prints one "Illegal board: " line per fault found; true when none was.
bool setup_check(const Board& b);
