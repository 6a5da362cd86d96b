// Runs the program on every helpmate and helpstalemate problem of the
// corpus and compares verdict, length and the exact set of first moves with
// the known truth: with the transposition memory (the default from depth
// 3), with the memory probe before each move (-E 8), and without memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus_run.h"

namespace {

using namespace corpus;

class HelpCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpCorpus, EveryHelpProblemAgrees) {
    const std::vector<Problem> ps = load_corpus({"helpmate", "helpstalemate"});
    ASSERT_GT(ps.size(), 100u);
    int deep = 0, unsolved = 0;
    for (const Problem& p : ps) {
        deep += p.depth >= 3;
        unsolved += !p.solved;
    }
    ASSERT_GT(deep, 20);  // the memory is in use from depth 3 on
    ASSERT_GT(unsolved, 20);
    const std::string options = GetParam();
    const RunOutput r = run_kalvo(options, job_input(ps), "help" + std::to_string(options.size()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Illegal board"), std::string::npos);
    EXPECT_EQ(r.out.find("Cannot yet"), std::string::npos);
    const std::vector<Verdict> v = parse_verdicts(r.out, ps);
    ASSERT_EQ(v.size(), ps.size());
    EXPECT_EQ(expect_verdicts_agree(ps, v), int(ps.size()));
}

INSTANTIATE_TEST_SUITE_P(Options, HelpCorpus, ::testing::Values("", "-m", "-E 8"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                             const std::string o = test.param;
                             return o.empty()   ? std::string("memory")
                                    : o == "-m" ? std::string("no_memory")
                                                : std::string("memory_probe");
                         });

// A part of the corpus with the board consistency check after every move
// (slow, so the shallow problems and a few deep ones): the help search must
// leave the board as it found it and print the same.
TEST(HelpCorpus, ConsistencyChecksFindNothing) {
    std::vector<Problem> part;
    const std::vector<Problem> ps = load_corpus({"helpmate", "helpstalemate"});
    for (size_t i = 0; i < ps.size(); ++i)
        if (i % 3 == 0 && (ps[i].depth <= 2 || i % 15 == 0)) part.push_back(ps[i]);
    ASSERT_GT(part.size(), 20u);
    expect_same_under_consistency_checks(part, "help");
}

}  // namespace
