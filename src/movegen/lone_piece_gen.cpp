// Until the pruning generator is built this is the full generator: every
// legal move is listed, so a search using it stays exact.
#include "movegen/lone_piece_gen.h"
#include "movegen/move_gen.h"

MoveGenStats mgl_stats;

int ala_move_gen(const Board& b, Movelist* l) { return move_gen(b, l); }
