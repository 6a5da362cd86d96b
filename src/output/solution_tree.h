// The solution tree: key moves, every defence and the attacker's
// continuations, recomputed by the analysis while it is printed.  Cells of
// seven characters; deeper parts than the print level (-l) become
// continuation markers, duals are suppressed below the -u depth.
#pragma once
#include "board/board.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/search_context.h"

// The tree of a solution of `len` moves whose first moves are in sol (the
// key moves; with defender_first the defender's first moves).  Returns 1
// when a tree was printed, 0 when the print level is 0.  Its moves and
// searches are traced when b is; the board is unchanged on return.
int solution_tree_print(SearchContext& ctx, Board& b, int len, bool defender_first,
                        const Movelist& sol);

// The recursive printers: attacker moves with m moves counting them, and
// defences with m attacker moves left; c is the print level left.
void tree_attacks(SearchContext& ctx, Board& b, int m, Movelist& list, int c);
void tree_defences(SearchContext& ctx, Board& b, int m, Movelist& list, int c);
// The continuations after a defence with a moves left, one key only where
// duals are suppressed; returns the analysis result.
Verdict tree_next_keys(SearchContext& ctx, Board& b, int a, Movelist& list);
// The same for help play, counted in plies: the moves of list with p plies
// counting them, c the print level left in plies; the continuations after
// a move with p plies to go (the help search's result, in plies).
void tree_help(SearchContext& ctx, Board& b, int p, Movelist& list, int c);
PlyVerdict tree_next_help(SearchContext& ctx, Board& b, int p, Movelist& list);

// The tree cursor, in cells: the column printed up to and the column of
// the next cell.
struct TreeCursor {
    int current;
    int target;
};
extern TreeCursor tree_cursor;

void tree_cursor_reset();
// Moves the output to the target column: a new line when the target lies
// left of the current column, then tabs (only from a line start, for more
// than one cell) and spaces.
void tree_goto_target();
// A move cell (" " and the short text, exactly six characters) at the
// target column; advances the current column.
void tree_move_cell(const Board& b, const Move& m);
// A continuation marker cell for n moves at the target column.
void tree_marker_cell(int n);
// The marker text: "..." for n < 0, "...+N" / "..+N" with N = n - 1.
const char* tree_marker_text(int n);
