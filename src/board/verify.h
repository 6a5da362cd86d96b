// The board report shared by the set-up check and the consistency check,
// the consistency check itself and the board dump.
#pragma once
#include "board/board.h"

// One check's board report: while setup_mode is on, messages are set-up
// rejections; otherwise they are consistency failures at check point
// `point` of the source unit `src`.  count is the number of messages
// printed since the check began.  `where`, when not empty, follows each
// set-up rejection: it names the record in bulk mode.  Each check keeps
// its own.
struct BoardReport {
    bool setup_mode;
    int count;
    const char* src;
    int point;
    const char* where = "";
};
// Counts and prints one message: "Illegal board: %s%s\n" with `where` in
// set-up mode, else "Board PANIC: from '%s' line %d: %s\n".
void board_report(BoardReport& rep, const char* msg);

// The places where -d checks the whole Board.  A failure report names the
// place by a unit and a number ("from 'move' line 954"): the numbers are
// the ones the reports have always printed, kept so that a report read
// before still points to the same place.
enum class CheckPoint {
    BeforeMove,   // move_exec, before the move
    AfterMove,    // move_exec, after it
    BeforeUndo,   // move_undo, before taking the move back
    AfterUndo,    // move_undo, after it
    CheckOnly,    // the driver's -c check of a job's board
    BeforeJob,    // the driver, before a job's analysis
    AfterJob,     // the driver, after it
    BeforeSnoop,  // acm_snoop, before the key of the move's position
    AfterSnoop,   // acm_snoop, after it
};

// Verifies every invariant of the Board from scratch.  Returns only when
// the Board is consistent; otherwise reports, prints the piece list and the
// dump, and ends the run (panic with `fatal`, exit status 1 without).
void board_verify(const Board& b, CheckPoint at, bool fatal);

// Prints every member of the Board in the dump layout on standard output.
void board_dump(const Board& b);
