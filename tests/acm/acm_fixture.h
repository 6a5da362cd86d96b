// Helpers of the memory tests: boards from FEN, moves by their squares,
// output of a child process, and a fixture that gives each test a fresh
// table and fresh counters.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../support/board_setup.h"
#include "../support/capture.h"
#include "../support/child.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_stats.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "ground/options.h"
#include "input/job.h"

namespace at {

using ts::sq;

// FEN in English letters (while either language is allowed, B is a pawn).
inline void board_of(Board& b, const char* fen) { ASSERT_TRUE(ts::load_fen(b, fen)) << fen; }

// The legal move from `from` to `to`.
inline bool find_move(const Board& b, const char* from, const char* to, Move& out) {
    out = ts::find_legal(b, (std::string(from) + to).c_str());
    return out.m_from >= 0;
}

// Standard output of body() run in a child process, for the allocation,
// which a process does only once.
template <class Body>
std::string child_output(Body body) {
    const ts::ChildRun r = ts::run_child(body);
    return r.status == 0 ? r.out : r.out + "<child failed>";
}

// Each test starts with default options and a run of its own: a memory
// with the given table size and fresh counters, switched on for a mate job.
class AcmTest : public ::testing::Test {
  protected:
    ts::TestRun run;
    AcmMemory& mem = run.memory;

    void fresh(uint32_t nodes) {
        opt = Options{};
        mem.tab.debug = 0;
        run.use_memory(nodes);
        acm_stats_reset(mem);
        job_set_type(JT_MATE);
    }
    // The context of the test's run for the current job type.
    SearchContext& ctx() { return run.job(); }
    void SetUp() override { fresh(10007); }
    void TearDown() override { opt = Options{}; }
};

}  // namespace at
