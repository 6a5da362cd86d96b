// The result report of one analysis: verdict line and moves, refutation
// table and, when solved, the solution tree.  The analysis itself has run
// before; the report only prints what it proved.
#pragma once
#include "board/board.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/search_context.h"

struct RefuTab;

// What the printer needs of one analysis.
struct ResultReport {
    Verdict result;
    bool defender;             // the defender's question: does the side to move lose?
    const Movelist* sol_list;  // the key moves (the defender's: its first moves), or null
    const Move* key_move;      // one key move when no list was kept (m_from < 0 none), or null
    const Movelist* escapes;   // defender's question not lost: the moves that escape
    RefuTab* refu;             // the refutation table, or null
};

// The verdict, each verdict line after `prefix`, with its moves (not in bulk
// mode), the refutation table unless it is suppressed and, with print_tree,
// the solution tree of a solved result.
void report_result(SearchContext& ctx, Board& b, const ResultReport& r, const char* prefix,
                   bool print_tree);
