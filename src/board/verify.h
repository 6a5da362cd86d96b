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

// Verifies every invariant of the Board from scratch.  Returns only when
// the Board is consistent; otherwise reports, prints the piece list and the
// dump, and ends the run (panic with `fatal`, exit status 1 without).
void board_verify(const Board& b, const char* src, int point, bool fatal);

// Prints every member of the Board in the dump layout on standard output.
void board_dump(const Board& b);
