// The refutation table: for each first move its refutation or reason, and
// the defences that were answered.
#pragma once
#include "board/board.h"
#include "search/refu_tab.h"

// Prints the table (nothing without a board, a store or an entry).  Each
// entry's move and reply are played on b and taken back (traced when b
// is).  Uses bit 0x10 of the solu_tab replies' m_attr
// as the printed mark.
void refu_tab_print(Board* b, RefuTab* t);

// Text of a reason code; "?(%d)" (static buffer) for a code without one.
const char* refu_reason_name(int code);
