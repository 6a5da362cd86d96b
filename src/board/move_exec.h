// Execution and undo of moves through the positions the Board keeps for
// them, with the execution counters and the -t/-T execution trace.
#pragma once
#include <cstdint>

#include "board/board.h"

// Plays a legal move of the side to move; reads m_from, m_to, m_fig only.
// The move is counted in the board's counters when it has them, and
// printed in its trace when it has one.
void move_exec(Board& b, const Move& m);
// Takes back the most recent executed move by copying back the position
// before it; panics when no move is left to take back.
void move_undo(Board& b);

// The execution trace (-t, -T) of one run: the moves made on a board that
// points at it (Board::trace) are printed while fewer than `level` moves
// are executed below them.  nest counts the moves currently executed;
// cnt[L] numbers the moves made at nesting level L; cost is the work
// counter of the search it traces (search_context_attach points it at the
// context's), cost_mark its value at the last trace line, shared by every
// printer of "+%10.0f" lines.
constexpr int TRACE_LEVELS = 64;
struct ExecTrace {
    int level = 0;
    int nest = 0;
    uint32_t cnt[TRACE_LEVELS + 1] = {};
    const double* cost = nullptr;  // null: no work counted
    double cost_mark = 0;
};

// Growth of the work counter since the trace's last mark; moves the mark
// up to now.
double trace_cost_growth(ExecTrace& t);
// Restarts the move numbering of the current nesting level.
void trace_reset_level(ExecTrace& t);
