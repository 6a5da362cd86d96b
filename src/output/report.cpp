#include "output/report.h"

#include <cstdio>

#include "board/move_exec.h"
#include "frame/clock.h"
#include "frame/options.h"
#include "input/epd.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "output/pv.h"
#include "output/refu_print.h"
#include "output/solution_tree.h"
#include "search/dispatch.h"
#include "search/refu_tab.h"

void report_result(Board& b, JobRun& r, const char* prefix, bool print_tree, bool timing) {
    if (r.refu) r.refu->n_refu = r.refu->n_solu = 0;
    r.result = ana_dispatch(b, r.depth, r.sol_list, r.key_move, r.refu);
    const bool solved = ana_solved(r.result);
    const int len = ana_moves(r.result);

    if (timing) r.time = job_time();
    // The analysis may run below the first traced move (-x), so its cost line
    // ends the trace whatever the nesting level.
    if (opt.trace) std::printf("+%10.0f\n", trace_cost_growth());

    if (opt.bulk > 0) {
        if (solved) {
            r.moves_used = double(exec_count - r.moves_start);
            const Move* key = r.sol_list && r.sol_list->ml_first      ? r.sol_list->ml_first
                              : r.key_move && r.key_move->m_from >= 0 ? r.key_move
                                                                      : nullptr;
            char pv[1024];
            pv_build(b, len, false, key, pv, sizeof pv);
            if (r.epd) {
                epd_note_result(*r.epd, true, len, pv, r.time, r.moves_used);
                if (r.sol_list) epd_note_keys(*r.epd, b, *r.sol_list);
                epd_write(*r.epd);
            }
        }
    } else if (solved) {
        std::printf("%sSolution (in %d moves):\n", prefix, len);
        if (r.sol_list) movelist_print(b, *r.sol_list);
    } else {
        std::printf("%sNo solution in %d moves.\n", prefix, len);
    }

    if (!opt.refu_suppress) refu_tab_print(&b, r.refu);

    if (print_tree && solved) {
        Movelist keys;
        ml_clear(keys);
        if (r.sol_list) {
            ml_copy(r.sol_list, keys);
        } else if (r.key_move && r.key_move->m_from >= 0) {
            keys.slots[0] = *r.key_move;
            keys.ml_end = keys.slots + 1;
            ml_relink(keys);
        }
        solution_tree_print(b, len, false, keys);
    }
    std::fflush(stdout);
}
