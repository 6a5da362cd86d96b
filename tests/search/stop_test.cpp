// A search stopped by a signal returns what it has proven: every corpus
// problem is solved once in full and then stopped at many points in time
// (a timer sets the flag as SIGINT would), and each stopped result must
// agree with the full one, a solution no shorter and a failure bound no
// deeper, with the board as it was.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/corpus.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "ground/stop.h"
#include "input/fen.h"
#include "input/job.h"
#include "search/dispatch.h"
#include "search/refu_tab.h"
#include "search/search_context.h"

namespace {

extern "C" void stop_now(int) { stop_signal = SIGINT; }

void arm_timer(long usecs) {
    itimerval t = {};
    t.it_value.tv_sec = usecs / 1000000;
    t.it_value.tv_usec = usecs % 1000000;
    setitimer(ITIMER_REAL, &t, nullptr);
}

struct Counts {
    int runs = 0, stopped = 0, stopped_solved = 0, weaker = 0;
};

class StopCorpus : public ::testing::Test {
  protected:
    void SetUp() override {
        struct sigaction sa = {};
        sa.sa_handler = stop_now;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGALRM, &sa, &saved);
        acm_table_make(memory, 20011);
    }
    void TearDown() override {
        arm_timer(0);
        sigaction(SIGALRM, &saved, nullptr);
        stop_signal = 0;
    }
    struct sigaction saved = {};
    AcmMemory memory;  // the run's, shared by every problem's context
};

TEST_F(StopCorpus, StoppedResultsAreProven) {
    const std::vector<ts::Problem> problems = ts::load_corpus();
    ASSERT_FALSE(problems.empty());
    auto b = std::make_unique<Board>();
    auto before = std::make_unique<Board>();
    auto refu = std::make_unique<RefuTab>();
    Counts c;
    constexpr int POINTS = 24;  // stops per problem, spread over its time
    for (const ts::Problem& p : problems) {
        SCOPED_TRACE(p.fen + " " + p.type + " " + std::to_string(p.depth));
        ts::keep_history(*b);
        board_clear(*b);
        ASSERT_TRUE(fen_read(p.fen.c_str(), *b));
        *before = *b;
        job_set_type(ts::job_type_of(p.type));
        SearchContext ctx;
        ctx.memory = &memory;
        search_context_begin_job(ctx, job.jobtype, ACM_USE | ACM_TRUST);
        acm_init_job(memory, ctx.acm_flags, ctx.jobtype);
        Movelist sol;
        refu->n_refu = refu->n_solu = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const Verdict full = ana_dispatch(ctx, *b, p.depth, &sol, nullptr, refu.get());
        const long took = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - t0)
                                   .count());
        for (int k = 1; k <= POINTS; ++k) {
            acm_init_job(memory, ctx.acm_flags, ctx.jobtype);
            refu->n_refu = refu->n_solu = 0;
            stop_signal = 0;
            arm_timer(1 + took * k / (POINTS + 1));
            const Verdict r = ana_dispatch(ctx, *b, p.depth, &sol, nullptr, refu.get());
            arm_timer(0);
            ++c.runs;
            ASSERT_TRUE(ts::same_position(*b, *before)) << "stopped at " << k;
            if (!stop_requested()) {
                EXPECT_EQ(r, full);
                continue;
            }
            ++c.stopped;
            c.weaker += r != full;
            stop_signal = 0;
            if (r.solved()) {
                ++c.stopped_solved;
                EXPECT_TRUE(full.solved()) << "stopped search claims a solution";
                EXPECT_EQ(r.moves(), full.moves()) << "stopped solution length";
            } else if (full.solved()) {
                EXPECT_LT(r.moves(), full.moves()) << "stopped bound beyond the solution";
            } else {
                EXPECT_LE(r.moves(), full.moves()) << "stopped bound beyond the full one";
            }
            if (HasFailure()) return;
        }
    }
    std::printf(
        "stopped searches: %d of %d runs stopped (%d with a solution, %d cut short), "
        "%zu problems\n",
        c.stopped, c.runs, c.stopped_solved, c.weaker, problems.size());
    // The timer must have met the searches often, and the stop must have
    // cut many of them short, or nothing was tested.
    EXPECT_GE(c.stopped, c.runs / 4);
    EXPECT_GE(c.weaker, c.stopped / 4);
}

// The end of each top iteration is reported; a stop asked there ends the
// search with exactly the failure that iteration proved.
std::vector<int> watched;
int stop_after = 0;
void watch(int h, int goal, bool solved) {
    EXPECT_EQ(goal, 16);
    EXPECT_FALSE(solved);
    watched.push_back(h);
    if (h == stop_after) stop_signal = SIGTERM;
}

TEST(Stop, AtTheEndOfAnIterationTheSearchReturnsItsProof) {
    auto b = std::make_unique<Board>();
    ts::keep_history(*b);
    board_clear(*b);
    ASSERT_TRUE(fen_read("8/8/8/3k4/8/8/8/R3K3 w - -", *b));
    const auto before = std::make_unique<Board>(*b);
    job_set_type(JT_MATE);
    AcmMemory memory;
    ASSERT_TRUE(acm_allocate(memory, -1));  // the program's own size: the mate takes a second
    SearchContext ctx;
    ctx.memory = &memory;
    search_context_begin_job(ctx, JT_MATE, ACM_USE | ACM_TRUST);
    Movelist sol;
    struct {
        int stop_after;
        Verdict want;
    } cases[] = {
        // Stopped before the first iteration: what the king-and-rook bound
        // proves on entry, and nothing more.
        {0, Verdict::fails_within(3)},
        {5, Verdict::fails_within(5)},
        {9, Verdict::fails_within(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop_after);
        acm_init_job(memory, ctx.acm_flags, JT_MATE);
        watched.clear();
        stop_after = c.stop_after;
        // 0: the stop comes before the search begins.
        stop_signal = c.stop_after == 0 ? SIGINT : 0;
        ctx.sink.iteration_done = watch;
        const Verdict r = ana_dispatch(ctx, *b, 16, &sol, nullptr, nullptr);
        ctx.sink.iteration_done = nullptr;
        EXPECT_TRUE(stop_requested());
        stop_signal = 0;
        EXPECT_EQ(r, c.want);
        EXPECT_TRUE(ts::same_position(*b, *before));
        if (c.stop_after > 0) {
            ASSERT_FALSE(watched.empty());
            EXPECT_EQ(watched.back(), c.stop_after);
        } else {
            EXPECT_TRUE(watched.empty());
        }
    }
    // Not stopped: the mate in 14 it is.
    acm_init_job(memory, ctx.acm_flags, JT_MATE);
    EXPECT_EQ(ana_dispatch(ctx, *b, 16, &sol, nullptr, nullptr), Verdict::solved_in(14));
}

}  // namespace
