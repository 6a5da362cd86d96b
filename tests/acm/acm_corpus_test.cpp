// The memory must never change what the search proves: every corpus
// problem gets the same verdict, length and keys without the memory, with a
// roomy table, and with tables so small that evictions and fully pinned
// probe sequences are the rule.  The memory is switched on directly, so it
// also serves the shallow problems the driver would run without it.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../support/corpus.h"
#include "../support/search_setup.h"
#include "acm_fixture.h"
#include "search/dispatch.h"

namespace {

using ts::Problem;

struct Outcome {
    Verdict result;
    std::set<std::string> keys;
};

class AcmCorpus : public at::AcmTest {
  protected:
    // One problem as the driver runs a job, with the memory on or off.
    Outcome solve(const Problem& p, int depth, bool memory) {
        Board b;
        at::board_of(b, p.fen.c_str());
        job_set_type(ts::job_type_of(p.type));
        run.ctx.acm_flags = memory ? ACM_USE | ACM_TRUST : 0;
        acm_prepare_job(mem);
        acm_init_job(mem, run.ctx.acm_flags, job.jobtype);
        const Board before = b;
        const int made = moves_made(b);
        Movelist sol;
        ml_clear(sol);
        Outcome o;
        o.result = ana_dispatch(ctx(), b, depth, &sol, nullptr, nullptr);
        for (const Move* m = sol.ml_first; m; m = m->link) o.keys.insert(ts::coord_text(b, *m));
        EXPECT_EQ(std::memcmp(before.b_packed, b.b_packed, sizeof b.b_packed), 0) << p.fen;
        EXPECT_EQ(moves_made(b), made) << p.fen;
        return o;
    }

    // Every pin taken during an analysis was given back.
    void expect_no_pins(const Problem& p) {
        for (uint32_t i = 0; i < mem.tab.n; ++i)
            if (mem.tab.nodes[i].refs != 0) {
                ADD_FAILURE() << "slot " << i << " still pinned after " << p.type << " " << p.fen;
                return;
            }
    }

    void compare_all(const std::vector<Problem>& ps, int extra_depth, uint32_t nodes) {
        fresh(nodes);
        uint32_t searches = 0, evictions = 0, hits = 0;
        for (const Problem& p : ps) {
            const int depth = p.depth + extra_depth;
            const Outcome plain = solve(p, depth, false);
            const Outcome kept = solve(p, depth, true);
            searches += mem.stats.searches;
            evictions += mem.stats.evicted;
            hits += mem.stats.found_search + mem.stats.found_snoop;
            expect_no_pins(p);
            EXPECT_EQ(kept.result.solved(), plain.result.solved()) << p.type << " " << p.fen;
            if (plain.result.solved()) {
                EXPECT_EQ(kept.result, plain.result) << p.type << " " << p.fen;
                EXPECT_EQ(kept.keys, plain.keys) << p.type << " " << p.fen;
            } else {
                // A stored longer solution may prove more than was asked.
                EXPECT_GE(kept.result.moves(), depth) << p.type << " " << p.fen;
            }
            if (extra_depth == 0) {
                EXPECT_EQ(kept.result.solved(), p.solved) << p.type << " " << p.fen;
                if (p.solved) {
                    EXPECT_EQ(kept.result.moves(), p.length) << p.fen;
                }
            }
        }
        // The table must really have been used (and, when small, overrun).
        EXPECT_GT(searches, 1000u);
        EXPECT_GT(hits, nodes < 100 ? 20u : 100u);
        if (nodes < 2000) {
            EXPECT_GT(evictions, 500u) << nodes;
        }
    }
};

std::vector<Problem> of_types(std::set<std::string> types, int max_depth) {
    std::vector<Problem> v;
    for (const Problem& p : ts::load_corpus())
        if (types.count(p.type) && p.depth <= max_depth) v.push_back(p);
    return v;
}

const std::set<std::string> DIRECT_AND_SELF = {"mate", "stalemate", "selfmate", "selfstalemate"};

TEST_F(AcmCorpus, SameVerdictsWithARoomyTable) {
    compare_all(of_types(DIRECT_AND_SELF, 9), 0, 100003);
}

TEST_F(AcmCorpus, SameVerdictsWithTinyTables) {
    for (uint32_t n : {1009u, 61u, 7u}) compare_all(of_types(DIRECT_AND_SELF, 9), 0, n);
}

TEST_F(AcmCorpus, SameVerdictsOneMoveDeeper) { compare_all(of_types(DIRECT_AND_SELF, 3), 1, 1009); }

// Help play uses the memory from the first move on; its three-move
// problems are slow without it, so only a sample of them runs.
TEST_F(AcmCorpus, SameVerdictsInHelpPlay) {
    std::vector<Problem> ps = of_types({"helpmate", "helpstalemate"}, 2);
    int deep = 0;
    for (const Problem& p : of_types({"helpmate"}, 3))
        if (p.depth == 3 && deep++ < 6) ps.push_back(p);
    compare_all(ps, 0, 1009);
}

}  // namespace
