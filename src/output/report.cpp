/*
 * Prints one finished analysis in a fixed order: the verdict with its moves, the refutation table,
 * then the solution tree. Bulk mode silences only the verdict part, while the table and the tree
 * follow their own switches.
 */
#include "output/report.h"

#include <cstdio>

#include "ground/options.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "output/refu_print.h"
#include "output/solution_tree.h"
#include "search/refu_tab.h"

void report_result(SearchContext& ctx, Board& b, const ResultReport& r, const char* prefix,
                   bool print_tree) {
    const bool solved = r.result.solved();
    const int len = r.result.moves();

    if (opt.bulk == 0) {
        if (r.defender) {
            if (solved) {
                std::printf("%sLost always (in at most %d moves).\n", prefix, len);
            } else {
                std::printf("%sNot lost in %d moves after: ", prefix, len);
                if (r.escapes) movelist_print(b, *r.escapes);
            }
        } else if (solved) {
            std::printf("%sSolution (in %d moves):\n", prefix, len);
            if (r.sol_list) movelist_print(b, *r.sol_list);
        } else {
            std::printf("%sNo solution in %d moves.\n", prefix, len);
        }
    }

    if (!opt.refu_suppress) refu_tab_print(&b, r.refu);

    if (print_tree && solved) {
        Movelist keys;
        ml_clear(keys);
        // The tree gets its own copy of the keys, so r.sol_list stays as it was. A lone key move
        // becomes a list of one, and with neither source the list stays empty.
        if (r.sol_list) {
            ml_copy(r.sol_list, keys);
        } else if (r.key_move && r.key_move->m_from >= 0) {
            ml_single(keys, *r.key_move);
        }
        solution_tree_print(ctx, b, len, r.defender, keys);
    }
    std::fflush(stdout);
}
