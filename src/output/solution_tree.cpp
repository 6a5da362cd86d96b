#include "output/solution_tree.h"

#include <cstdio>

#include "board/move_exec.h"
#include "ground/options.h"
#include "ground/stop.h"
#include "input/job.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "output/pv.h"
#include "output/solution_store.h"
#include "search/dispatch.h"
#include "search/do_help.h"

TreeCursor tree_cursor = {0, 0};

namespace {

constexpr int CELL = 7;
constexpr int TAB = 8;
constexpr int PV_SIZE = 200;

// The moves a tree continues with after a move: at a depth whose duals
// are printed, every solution the analysis lists, or only the first when
// the solution found is short enough that its duals are not; beyond that
// depth, the one key the analysis finds without a list.  depth_moves is
// the depth in moves, search(list, key) runs the analysis and moves_of
// converts its verdict to the moves of the solution.
template <class V, class Search, class MovesOf>
V next_moves(Movelist& list, int depth_moves, Search search, MovesOf moves_of) {
    ml_clear(list);
    if (opt.dual < depth_moves) {
        const V r = search(&list, nullptr);
        if (!r.solved())
            ml_clear(list);
        else if (ml_count(list) >= 2 && moves_of(r) <= opt.dual)
            ml_single(list, *list.ml_first);
        return r;
    }
    Move key{};
    key.m_from = -1;
    const V r = search(nullptr, &key);
    if (r.solved() && key.m_from >= 0) ml_single(list, key);
    return r;
}

}  // namespace

void tree_cursor_reset() { tree_cursor = {0, 0}; }

void tree_goto_target() {
    TreeCursor& t = tree_cursor;
    if (t.target < t.current) {
        std::printf("\n");
        t.current = 0;
    }
    if (t.current < t.target) {
        int width = CELL * (t.target - t.current);
        if (t.current == 0 && width > CELL) {
            for (int k = width / TAB; k > 0; --k) {
                std::printf("\t");
                width -= TAB;
            }
        }
        // "%*c" prints its character even at width 0, which would push a
        // column that the tabs reached exactly one place too far.
        if (width > 0) std::printf("%*c", width, ' ');
        t.current = t.target;
    }
}

void tree_move_cell(const Board& b, const Move& m) {
    tree_goto_target();
    std::printf(" %-*.*s", CELL - 1, CELL - 1, move_text(b, m, notation_short6()));
    ++tree_cursor.current;
}

const char* tree_marker_text(int n) {
    static char text[16];
    if (n < 0)
        std::snprintf(text, sizeof text, "...");
    else
        std::snprintf(text, sizeof text, "%s+%d", n < 101 ? "..." : "..", n - 1);
    return text;
}

void tree_marker_cell(int n) {
    tree_goto_target();
    std::printf(" %s", tree_marker_text(n));
    ++tree_cursor.current;
}

void tree_attacks(SearchContext& ctx, Board& b, int m, Movelist& list, int c) {
    ml_ck_attr(b, list);
    for (const Move* w = list.ml_first; w && !stop_requested(); w = w->link) {
        tree_move_cell(b, *w);
        if (m < 2 && (ctx.job_flags & JF_DIRECT)) continue;
        move_exec(b, *w);
        ++tree_cursor.target;
        Movelist replies;
        if (move_gen(b, &replies)) {
            if (c < 2)
                tree_marker_cell(m);
            else
                tree_defences(ctx, b, m - 1, replies, c - 1);
        }
        --tree_cursor.target;
        move_undo(b);
    }
}

void tree_defences(SearchContext& ctx, Board& b, int m, Movelist& list, int c) {
    ml_ck_attr(b, list);
    for (const Move* d = list.ml_first; d && !stop_requested(); d = d->link) {
        tree_move_cell(b, *d);
        if (m < 1) continue;
        move_exec(b, *d);
        ++tree_cursor.target;
        Movelist keys;
        const Verdict r = tree_next_keys(ctx, b, m, keys);
        tree_attacks(ctx, b, r.moves(), keys, c);
        --tree_cursor.target;
        move_undo(b);
    }
}

Verdict tree_next_keys(SearchContext& ctx, Board& b, int a, Movelist& list) {
    return next_moves<Verdict>(
        list, a,
        [&](Movelist* keys, Move* key) { return ana_dispatch(ctx, b, a, keys, key, nullptr); },
        [](Verdict r) { return r.moves(); });
}

void tree_help(SearchContext& ctx, Board& b, int p, Movelist& list, int c) {
    ml_ck_attr(b, list);
    for (const Move* w = list.ml_first; w && !stop_requested(); w = w->link) {
        tree_move_cell(b, *w);
        ++tree_cursor.target;
        if (p < 2 || c >= 2) {
            move_exec(b, *w);
            if (p >= 2) {
                Movelist next;
                const PlyVerdict r = tree_next_help(ctx, b, p - 1, next);
                tree_help(ctx, b, r.plies(), next, c - 1);
            }
            move_undo(b);
        } else {
            tree_marker_cell(p / 2);
        }
        --tree_cursor.target;
    }
}

PlyVerdict tree_next_help(SearchContext& ctx, Board& b, int p, Movelist& list) {
    // The dual level counts moves, and an odd ply count is a move of its
    // own: the mating side's last ply is a subtree of depth 1, so with
    // -u 0 every mate of that ply is printed, as in direct play.
    return next_moves<PlyVerdict>(
        list, moves_spanning(p),
        [&](Movelist* keys, Move* key) { return do_help(ctx, b, p, keys, key); },
        [](PlyVerdict r) { return moves_spanning(r.plies()); });
}

int solution_tree_print(SearchContext& ctx, Board& b, int len, bool defender_first,
                        const Movelist& sol) {
    const int L = opt.print_depth;
    if (L == 0) return 0;
    std::printf("\n");
    std::fflush(stdout);

    if (opt.e_level & 1) {
        char pv[PV_SIZE];
        pv_build(ctx, b, len, defender_first, sol.ml_first, pv, sizeof pv);
        std::printf("PV=%s;\n", pv);
    }
    if (len >= 1 && opt.long_opt && !(ctx.job_flags & JF_HELP)) {
        so_print_tree(ctx, b, len, defender_first, sol, L);
    } else if (len >= 1) {
        Movelist first;
        ml_copy(&sol, first);
        tree_cursor_reset();
        const int c = L + 1;
        if (ctx.job_flags & JF_HELP) {
            // Help play counts plies: the defender's first move is one more.
            tree_help(ctx, b, defender_first ? 2 * len + 1 : 2 * len, first, 2 * c);
        } else if (defender_first) {
            tree_defences(ctx, b, len, first, c);
        } else {
            tree_attacks(ctx, b, len, first, c);
        }
        if (tree_cursor.target < tree_cursor.current) std::printf("\n");
    }
    // A stop (SIGINT, SIGTERM) ends the walk at the next move: the lines
    // printed stand, the rest is missing.
    if (stop_requested()) {
        std::printf("Interrupted: solution tree incomplete.\n");
        return 1;
    }

    std::printf("\nend of solution tree");
    const int U = opt.dual;
    if (U > 0) {
        if (U < len - 1)
            std::printf(" (no duals in subtrees with depth <= %d)", U);
        else
            std::printf(" (no duals except at top)");
    }
    std::printf("\n");
    so_stats_print();
    return 1;
}
