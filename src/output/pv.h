// The principal variation: one line of play in the standard-algebraic
// variant, following at every defence the first reply (in check-attribute
// order) that holds out for the full remaining depth.
#pragma once
#include <cstddef>
#include "search/search_context.h"

#include "board/board.h"

// Writes the line of `depth` moves that starts with `key` into buf (size
// characters with the terminating zero; emptied first, left empty without
// a key).  With defender_first the key is the defender's first move, or the
// head of a linked list of them: the line starts with the first of them
// that holds out for the whole depth.
// A move that does not fit ends the line before it.  Its moves are traced
// when b is (the driver hands the printers an untraced board); the board
// is unchanged on return.
void pv_build(SearchContext& ctx, Board& b, int depth, bool defender_first, const Move* key,
              char* buf, size_t size);
