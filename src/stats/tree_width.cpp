/*
 * Walks the tree of moves from a board, adds up in tw_width how many nodes stand at each ply, and
 * prints the counts as a table. tree_width clears that shared array and sets the root to 1 before
 * tree_width_rec recurses, so two counts must not overlap. Each move made is undone before the
 * next one.
 */
#include "stats/tree_width.h"

#include <cstdio>

#include "board/move_exec.h"
#include "board/position_output.h"
#include "ground/clock.h"
#include "ground/options.h"
#include "movegen/move_gen.h"
#include "movegen/movelist.h"

double tw_width[TW_MAX_PLIES + 1];

void tree_width_rec(Board& b, int depth, int plies) {
    // On the last ply only the number of moves matters; the list is made
    // only when the statistics count its moves.
    if (depth + 1 >= plies && opt.stats < 2) {
        // Counting here spares making and undoing every move of the last ply.
        tw_width[depth + 1] += move_count(b);
        return;
    }
    Movelist l;
    if (!move_gen(b, &l)) return;
    tw_width[depth + 1] += ml_count(l);
    if (depth + 1 >= plies) return;
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        tree_width_rec(b, depth + 1, plies);
        move_undo(b);
    }
}

void tree_width(Board& b, int plies) {
    if (plies < 0 || plies > TW_MAX_PLIES) {
        std::printf("depth %d is out of range (max %d)\n", plies, TW_MAX_PLIES);
        return;
    }
    if (opt.bulk == 0) {
        piece_list(b);
        fen_line(b);
        std::printf("Counting width of legal tree, %d plies deep...\n", plies);
        std::fflush(stdout);
    }
    job_clock_start();
    for (double& w : tw_width) w = 0;
    tw_width[0] = 1;
    if (plies > 0) tree_width_rec(b, 0, plies);
    time_report("Time", job_time());
    std::fflush(stdout);
    std::printf("%3s %15s  %7s  %15s\n", "dep", "#nodes", "quot", "sum nodes");
    double sum = 0;
    for (int i = 0; i <= TW_MAX_PLIES; ++i) {
        if (tw_width[i] == 0) continue;
        sum += tw_width[i];
        // Average branching against the ply before: widths 20 and 400 give 20.000. The root has
        // none and shows 0.
        double quot = i > 0 && tw_width[i - 1] != 0 ? tw_width[i] / tw_width[i - 1] : 0;
        std::printf("%3d %15.0f [%7.3f] %15.0f\n", i, tw_width[i], quot, sum);
    }
}
