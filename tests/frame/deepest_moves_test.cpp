// How many moves a job makes on its board at once, with everything the
// driver runs after the analysis: the per-move analyses of -x, the
// defender's question, the solution trees (also the long form of -S) and
// the principal variation.  The board's history keeps one position per move
// and undo has no other way back, so this count must stay within
// MAX_MOVES_MADE for a job of MAX_DEPTH moves: two per move of the job and
// one for the first move of -x or of the defender's question.  The runs
// are at depths 1 to 3; every path counts its moves by the depth it is
// given, so the bound found there is the bound at MAX_DEPTH.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/capture.h"
#include "../support/corpus.h"
#include "../support/search_setup.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/history.h"
#include "frame/acm_decision.h"
#include "frame/driver.h"
#include "ground/limits.h"
#include "ground/options.h"
#include "input/job.h"
#include "search/search_context.h"

namespace {

constexpr unsigned char UNWRITTEN = 0xA5;  // no field or book of a position reads so

// The most moves made at once since the history was filled with UNWRITTEN:
// one more than the depth of its deepest written position.
int deepest_moves_made(const History& h) {
    static const PosSnap untouched = [] {
        PosSnap s;
        std::memset(static_cast<void*>(&s), UNWRITTEN, sizeof s);
        return s;
    }();
    for (int d = SNAP_PLIES - 1; d >= 0; --d)
        if (std::memcmp(&h.snap[d], &untouched, sizeof untouched) != 0) return d + 1;
    return 0;
}

struct Mode {
    const char* name;
    bool after_each;  // -x
    int ana_mode;     // the job's analysis bits
    int print_depth;  // -l / -L
    bool long_form;   // -S
    long e_level;     // -e: the principal variation above the tree
};

const Mode modes[] = {
    {"attack", false, AM_ATTACK, 0, false, 0},
    {"attack -L -e", false, AM_ATTACK, 63, false, 1},
    {"attack -L -S", false, AM_ATTACK, 63, true, 0},
    {"-x -L -e", true, AM_ATTACK, 63, false, 1},
    {"-x -L -S", true, AM_ATTACK, 63, true, 0},
    {"defender -L -e", false, AM_DEFEND, 63, false, 1},
    {"attack then defender one shorter -L", false, AM_ATTACK | AM_SHORTEN | AM_DEFEND, 63, false,
     0},
};

TEST(DeepestMoves, EveryJobStaysWithinTwoPerMoveAndOne) {
    static_assert(MAX_MOVES_MADE == 2 * MAX_DEPTH + 1 && SNAP_PLIES >= MAX_MOVES_MADE);
    std::vector<ts::Problem> problems;
    ASSERT_TRUE(ts::read_corpus(ts::corpus_path(), {}, problems));
    const Options saved = opt;
    static ts::TestRun run;
    acm_table_make(run.memory, 4001);
    SearchContext& ctx = run.ctx;
    static Board b;
    Movelist sol;
    int runs = 0, at_bound = 0;
    int per_type[6] = {};
    for (const ts::Problem& p : problems) {
        const int type = ts::job_type_of(p.type);
        if (p.depth > 3 || type < 0 || per_type[type] >= 6) continue;
        ++per_type[type];
        for (const Mode& m : modes) {
            opt = Options{};
            opt.refu_suppress = true;
            opt.defender_first = m.after_each;
            opt.print_depth = m.print_depth;
            opt.long_opt = m.long_form;
            opt.e_level = m.e_level;
            ASSERT_TRUE(ts::load_fen(b, p.fen.c_str())) << p.fen;
            search_context_attach(ctx, b);
            std::memset(static_cast<void*>(ctx.history.snap), UNWRITTEN, sizeof ctx.history.snap);
            job_set_type(type);
            job.ana_mode = m.ana_mode;
            search_context_begin_job(ctx, type, acm_decide(true, type, p.depth));
            if (ctx.acm_flags & ACM_USE) acm_prepare_job(run.memory);
            ml_clear(sol);
            {
                ts::StdoutCapture quiet;
                job_run(ctx, b, p.depth, nullptr, sol);
            }
            ASSERT_EQ(moves_made(b), 0) << p.fen << " " << m.name;
            const int deepest = deepest_moves_made(ctx.history);
            EXPECT_LE(deepest, 2 * p.depth + 1) << p.type << " " << p.fen << " " << m.name;
            at_bound += deepest == 2 * p.depth + 1;
            ++runs;
        }
    }
    opt = saved;
    EXPECT_GT(runs, 200);
    // The bound is reached, so the count is read and the bound is tight.
    EXPECT_GT(at_bound, 10);
}

}  // namespace
