// Execution and undo of moves through the positions the Board keeps for
// them, with the execution counters and the -t/-T execution trace.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "ground/clock.h"

// Plays a legal move of the side to move; reads m_from, m_to, m_fig only.
// The move is counted in the board's counters when it has them.
void move_exec(Board& b, const Move& m);
// Takes back the most recent executed move by copying back the position
// before it; panics when no move is left to take back.
void move_undo(Board& b);

// Execution trace state: the nesting level counts the moves currently
// executed (kept while the trace level is not 0); cnt[L] numbers the moves
// made at nesting level L; cost_mark is the cost_done value at the last
// trace line, shared by every printer of "+%10.0f" lines.
constexpr int TRACE_LEVELS = 64;
struct TraceState {
    int nest;
    uint32_t cnt[TRACE_LEVELS + 1];
    double cost_mark;
};
extern TraceState trace_st;

// Growth of cost_done since the last trace mark; moves the mark up to now.
double trace_cost_growth();
// Restarts the move numbering of the current nesting level.
void trace_reset_level();
