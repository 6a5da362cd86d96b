// Runs the program on every mate, stalemate, selfmate and selfstalemate
// problem of the corpus and compares verdict, length and the exact set of
// key moves with the known truth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus_run.h"

namespace {

using namespace corpus;

std::vector<Problem> load_direct_and_self() {
    return load_corpus({"mate", "stalemate", "selfmate", "selfstalemate"});
}

TEST(Corpus, EveryDirectAndSelfProblemAgrees) {
    const std::vector<Problem> ps = load_direct_and_self();
    ASSERT_GT(ps.size(), 300u);
    const RunOutput r = run_kalvo("", job_input(ps), "all");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Illegal board"), std::string::npos);
    EXPECT_EQ(r.out.find("Input error"), std::string::npos);
    const std::vector<Verdict> v = parse_verdicts(r.out, ps);
    ASSERT_EQ(v.size(), ps.size());
    EXPECT_EQ(expect_verdicts_agree(ps, v), int(ps.size()));
}

// The reply ordering decides only the order of the search: without it
// (-a) every verdict, length and key must be the same.
TEST(Corpus, EveryDirectAndSelfProblemAgreesWithoutReplyOrdering) {
    const std::vector<Problem> ps = load_direct_and_self();
    const RunOutput r = run_kalvo("-a", job_input(ps), "no_ordering");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Verdict> v = parse_verdicts(r.out, ps);
    ASSERT_EQ(v.size(), ps.size());
    EXPECT_EQ(expect_verdicts_agree(ps, v), int(ps.size()));
}

TEST(Corpus, ConsistencyChecksAtEveryMoveFindNothing) {
    std::vector<Problem> part;
    const std::vector<Problem> ps = load_direct_and_self();
    for (size_t i = 0; i < ps.size(); ++i)
        if (i % 5 == 0) part.push_back(ps[i]);
    ASSERT_GT(part.size(), 20u);
    expect_same_under_consistency_checks(part, "same");
}

}  // namespace
