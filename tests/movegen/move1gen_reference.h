// The mate-move generator and the check attributes in their first, plain
// form, kept as the reference the program's generator must agree with.
#pragma once
#include "board/board.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/movelist.h"

namespace reference {

// Same contracts as ::move1gen, ::ml_ck_attr and ::is_pinned; the
// generator counts into `stats` instead of a board's counters.
int move1gen(const Board& b, Movelist& l);
void ml_ck_attr(const Board& b, Movelist& l);
int is_pinned(const Board& b, int field);
extern Move1genStats stats;

}  // namespace reference
