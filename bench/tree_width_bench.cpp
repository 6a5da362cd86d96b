// Tree-width benchmark: counts the legal move tree of two fixed positions
// with the full generator and move execution, and prints the node counts
// and the speed.  The counts double as a signature: a change to the
// generator or the execution that alters them is a fault.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/move_exec.h"
#include "frame/options.h"
#include "input/fen.h"
#include "movegen/move_gen.h"

namespace {

struct Case {
    const char* name;
    const char* fen;
    int plies;
};

constexpr Case cases[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5},
};

double width[32];

// As the -G count: the moves of the last ply are counted, not played.
void count(Board& b, int depth, int plies) {
    Movelist l;
    if (!move_gen(b, &l)) return;
    width[depth + 1] += ml_count(l);
    if (depth + 1 >= plies) return;
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        count(b, depth + 1, plies);
        move_undo(b);
    }
}

}  // namespace

int main(int argc, char** argv) {
    lang.in = LANG_ENGLISH;
    // An optional argument lowers the depth of every case by that many plies.
    const int less = argc > 1 ? std::atoi(argv[1]) : 0;
    static Board b;
    double all_nodes = 0, all_secs = 0;
    for (const Case& c : cases) {
        board_clear(b);
        if (!fen_read(c.fen, b)) return 1;
        const int plies = c.plies - less > 0 ? c.plies - less : 1;
        for (double& w : width) w = 0;
        const auto t0 = std::chrono::steady_clock::now();
        count(b, 0, plies);
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double total = 0;
        for (int i = 1; i <= plies; ++i) total += width[i];
        std::printf("%-9s depth %d: %.0f leaves, %.0f nodes, %.3f s, %.1f M leaves/s\n", c.name,
                    plies, width[plies], total, secs, secs > 0 ? width[plies] / secs / 1e6 : 0.0);
        all_nodes += width[plies];
        all_secs += secs;
    }
    std::printf("total: %.0f leaves, %.3f s, %.1f M leaves/s\n", all_nodes, all_secs,
                all_secs > 0 ? all_nodes / all_secs / 1e6 : 0.0);
    return 0;
}
