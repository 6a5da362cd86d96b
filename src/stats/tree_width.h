// The -G N job mode: counts the legal move sequences of each length up to
// N plies and prints them as a table with the time taken.
#pragma once
#include "board/board.h"
#include "ground/limits.h"

constexpr int TW_MAX_PLIES = 30;
// The count makes at most TW_MAX_PLIES - 1 moves at once: within what the
// board's history keeps for a job.
static_assert(TW_MAX_PLIES <= MAX_MOVES_MADE);

// Counts per ply of the last count (W[0] = 1 for the root).
extern double tw_width[TW_MAX_PLIES + 1];

void tree_width(Board& b, int plies);
void tree_width_rec(Board& b, int depth, int plies);
