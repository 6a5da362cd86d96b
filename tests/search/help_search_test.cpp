// The help search against a brute-force reference that walks every line of
// plies, and its rules that can go wrong without changing a verdict: the
// material that can never reach the goal, the mate candidates at the last
// ply, the goal test at zero plies, the failure bounds and the memory probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "ground/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/do_help.h"

namespace {

// ---------------------------------------------------------------- set-up

bool side_in_check(const Board& b, int c) {
    return b.b_f[king_field(b, c)].datt & side_mask(c ^ 1);
}

struct HelpTest : ::testing::Test {
    ts::TestRun run;

    Board b;
    void SetUp() override {
        lang.in = LANG_ENGLISH;
        opt.e_level = 0;
    }
    void TearDown() override { opt.e_level = 0; }
    void load(const char* fen, int jobtype) {
        ts::attach(b);
        board_clear(b);
        ASSERT_TRUE(fen_read(fen, b)) << fen;
        ASSERT_FALSE(side_in_check(b, b.tomove ^ 1)) << fen;
        job_set_type(jobtype);
    }
};

std::string coord(int field) {
    std::string s;
    s += char('a' + (field & 15) - 4);
    s += char('1' + (field >> 4) - 8);
    return s;
}

std::string move_name(const Board& b, const Move& m) {
    std::string s = coord(m.m_from) + coord(m.m_to);
    if (b.b_f[m.m_from].f_f == F_PAWN && m.m_fig != F_PAWN) s += "?nbrq"[m.m_fig];
    return s;
}

std::set<std::string> names(const Board& b, const Movelist& l) {
    std::set<std::string> s;
    for (const Move* m = l.ml_first; m; m = m->link) s.insert(move_name(b, *m));
    return s;
}

// ---------------------------------------------------------------- reference

// The side to move suffers the goal of the job now.
bool goal_now(Board& b) {
    const bool mate = job.job_flags & JF_MATE;
    return side_in_check(b, b.tomove) == mate && !move_gen(b, nullptr);
}

// Some line of exactly k plies ends with the side then to move suffering
// the goal.
bool reaches(Board& b, int k) {
    if (k == 0) return goal_now(b);
    Movelist l;
    if (!move_gen(b, &l)) return false;
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        const bool r = reaches(b, k - 1);
        move_undo(b);
        if (r) return true;
    }
    return false;
}

// Shortest help solution within p plies (lengths share p's parity: the
// side to suffer the goal must be to move at the end), or -1.
int shortest(Board& b, int p) {
    for (int k = p & 1; k <= p; k += 2)
        if (reaches(b, k)) return k;
    return -1;
}

struct RefAnswer {
    int length = -1;                  // shortest solution in plies, -1 none
    std::set<std::string> firsts;     // first moves of those shortest solutions
    std::vector<std::string> within;  // first moves solving within p, list order
};

RefAnswer reference(Board& b, int p) {
    RefAnswer a;
    a.length = shortest(b, p);
    if (p <= 0 || a.length <= 0) return a;
    Movelist l;
    move_gen(b, &l);
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        const bool exact = reaches(b, a.length - 1);
        const bool any = shortest(b, p - 1) >= 0;
        move_undo(b);
        if (exact) a.firsts.insert(move_name(b, *m));
        if (any) a.within.push_back(move_name(b, *m));
    }
    return a;
}

// ---------------------------------------------------------------- brute force

struct BruteCase {
    const char* fen;
    int jobtype;
    int max_plies;
};

// Few pieces, so that the reference can walk every line.
const BruteCase brute_cases[] = {
    {"7k/8/6K1/8/8/8/8/R7 b - -", JT_HELPMATE, 4},    // 1...Kg8 2.Ra8#
    {"7k/6Q1/6K1/8/8/8/8/8 b - -", JT_HELPMATE, 3},   // already mated
    {"7k/8/6Q1/8/8/8/8/6K1 b - -", JT_HELPSTALE, 3},  // already stalemated
    {"8/8/8/8/8/5K2/7p/7k w - -", JT_HELPSTALE, 4},   // Kf2 stalemates at once
    {"8/8/8/8/8/5K2/7p/7k w - -", JT_HELPMATE, 3},    // white cannot mate with its king
    {"k7/8/1K6/8/8/8/6B1/6N1 b - -", JT_HELPMATE, 4},
    {"8/8/8/8/8/2k5/1p6/K7 w - -", JT_HELPMATE, 4},    // a promotion mates
    {"4k3/8/8/8/8/8/4P3/4K2R b K -", JT_HELPMATE, 4},  // castling available
    {"8/8/8/3k4/8/3K4/3P4/8 b - -", JT_HELPSTALE, 4},
    {"6k1/5p2/7K/8/8/8/8/7R b - -", JT_HELPSTALE, 4},
    {"8/8/1p3K2/7k/1p6/5n2/P3P1p1/4R3 b - -", JT_HELPMATE, 4},  // promotions
    {"8/8/3p4/8/1ppP1r1R/k4q2/1p6/1K6 w - -", JT_HELPMATE, 4},  // solved in 2 plies
    {"8/5p1p/K3p3/6P1/8/8/8/2k5 w - -", JT_HELPMATE, 4},        // no solution
};

TEST_F(HelpTest, AgreesWithBruteForceAtEveryPlyCount) {
    for (const BruteCase& c : brute_cases) {
        for (int p = 0; p <= c.max_plies; ++p) {
            load(c.fen, c.jobtype);
            SCOPED_TRACE(std::string(c.fen) + (c.jobtype == JT_HELPMATE ? " h " : " H ") +
                         std::to_string(p) + " plies");
            const RefAnswer want = reference(b, p);
            Movelist sol;
            Move key{};
            const uint32_t before = ts::test_counters().exec;
            const PlyVerdict r = do_help(run.job(), b, p, &sol, nullptr);
            const bool solved = r.solved();
            ASSERT_EQ(solved, want.length >= 0) << "word " << r.word();
            if (solved) {
                const int len = r.plies();
                if (p % 2 == 0) {
                    EXPECT_EQ(len, want.length);
                    if (p > 0) {
                        EXPECT_EQ(names(b, sol), want.firsts);
                    }
                } else {
                    // Odd plies: every move solving within p is a key.
                    EXPECT_EQ(names(b, sol),
                              std::set<std::string>(want.within.begin(), want.within.end()));
                    EXPECT_LE(len, p);
                    EXPECT_EQ(len % 2, 1);
                }
            } else {
                EXPECT_EQ(ml_count(sol), 0);
                const int bound = r.plies();
                EXPECT_GE(bound, p);
                EXPECT_LE(bound, 63);
                if (p % 2 == 1 && bound > p) {
                    EXPECT_EQ(bound % 2, 1);
                }
                // A bound within reach of the reference is checked by it.
                if (bound > p && bound <= c.max_plies + 2) {
                    for (int k = bound & 1; k <= bound; k += 2) EXPECT_FALSE(reaches(b, k)) << k;
                }
            }
            if (p == 0) {
                EXPECT_EQ(ts::test_counters().exec, before);
            }

            // Without a list only one key is wanted: the search stops at it.
            key.m_from = -1;
            const PlyVerdict rk = do_help(run.job(), b, p, nullptr, &key);
            EXPECT_EQ(rk.solved(), r.solved());
            if (rk.solved() && want.length > 0) {
                ASSERT_GE(key.m_from, 0);
                const std::string k = move_name(b, key);
                if (p % 2 == 0)
                    EXPECT_TRUE(want.firsts.count(k)) << k;
                else
                    EXPECT_EQ(k, want.within.front());
            }
            // The entry in moves is the same search, counted in moves.
            if (p % 2 == 0) {
                const Verdict rm = ana_dispatch(run.job(), b, p / 2, nullptr, nullptr, nullptr);
                EXPECT_EQ(rm, in_moves(r));
            }
        }
    }
}

// ---------------------------------------------------------------- material

struct MaterialCase {
    const char* fen;
    int jobtype;
    bool never;  // impossible at once, nothing executed
};

const MaterialCase material_cases[] = {
    {"8/8/8/4k3/8/8/3NK3/8 w - -", JT_HELPMATE, true},     // king and knight against a bare king
    {"8/8/8/4k3/8/8/3BK3/8 w - -", JT_HELPMATE, true},     // king and bishop against a bare king
    {"8/8/8/4k3/8/8/3RK3/8 w - -", JT_HELPMATE, false},    // a rook can mate
    {"8/8/8/4k3/8/8/2NNK3/8 w - -", JT_HELPMATE, false},   // two knights: searched
    {"8/8/4p3/4k3/8/8/3NK3/8 w - -", JT_HELPMATE, false},  // the pawn may block a flight
    {"8/8/8/4k3/8/8/4K3/8 w - -", JT_HELPSTALE, true},     // bare kings
    {"8/8/8/8/8/5K2/7p/7k w - -", JT_HELPSTALE, false},    // bare king against more material
    {"8/8/3q4/4k3/8/8/4K3/8 w - -", JT_HELPMATE, true},    // a bare king never mates
};

TEST_F(HelpTest, MaterialThatNeverReachesTheGoalStopsAtOnce) {
    for (const MaterialCase& c : material_cases) {
        for (int p : {1, 3}) {
            load(c.fen, c.jobtype);
            SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(p) + " plies");
            const uint32_t before = ts::test_counters().exec;
            const double cost_before = run.job().cost_done;
            const PlyVerdict r = help_odd(run.job(), b, p, nullptr);
            if (c.never) {
                EXPECT_EQ(r, PlyVerdict::never());
                EXPECT_EQ(ts::test_counters().exec, before);
                EXPECT_EQ(run.job().cost_done, cost_before);
            } else {
                EXPECT_NE(r, PlyVerdict::never());
                const RefAnswer want = reference(b, p);
                EXPECT_EQ(r.solved(), want.length >= 0);
                // The material does not stop the plain search (the goal
                // bound may prove the failure without a move).  A
                // helpmate's last ply may have no candidate to execute.
                run.ctx.switches.help_goal = false;
                const uint32_t plain_before = ts::test_counters().exec;
                EXPECT_EQ(help_odd(run.job(), b, p, nullptr).solved(), r.solved());
                if (p == 3 || c.jobtype == JT_HELPSTALE) {
                    EXPECT_GT(ts::test_counters().exec, plain_before);
                }
                run.ctx.switches.help_goal = true;
            }
        }
    }
}

// ---------------------------------------------------------------- last ply

TEST_F(HelpTest, LastPlyOfAHelpmateTriesOnlyMateCandidates) {
    // After 1...Kg8 the rook has many moves; only the candidates are tried.
    load("6k1/8/6K1/8/8/8/8/R7 w - -", JT_HELPMATE);
    Movelist cand, all, sol;
    move1gen(b, cand);
    move_gen(b, &all);
    ASSERT_LT(ml_count(cand), ml_count(all));
    const uint32_t before = ts::test_counters().exec;
    const PlyVerdict r = do_help(run.job(), b, 1, &sol, nullptr);
    EXPECT_EQ(r, PlyVerdict::solved_in(1));
    EXPECT_EQ(int(ts::test_counters().exec - before), ml_count(cand));
    EXPECT_EQ(names(b, sol), std::set<std::string>({"a1a8"}));
}

TEST_F(HelpTest, AKeySlotAloneStopsAtTheFirstKey) {
    // Two rooks, two mates: Ra8# and Rb8#.
    load("7k/8/6K1/8/8/8/1R6/R7 w - -", JT_HELPMATE);
    Movelist cand, sol;
    move1gen(b, cand);
    std::string first;
    for (const Move* m = cand.ml_first; m && first.empty(); m = m->link) {
        move_exec(b, *m);
        if (goal_now(b)) first = move_name(b, *m);
        move_undo(b);
    }
    uint32_t before = ts::test_counters().exec;
    EXPECT_EQ(do_help(run.job(), b, 1, &sol, nullptr), PlyVerdict::solved_in(1));
    const uint32_t all_keys = ts::test_counters().exec - before;
    EXPECT_EQ(names(b, sol), std::set<std::string>({"a1a8", "b2b8"}));
    Move key{};
    key.m_from = -1;
    before = ts::test_counters().exec;
    EXPECT_EQ(do_help(run.job(), b, 1, nullptr, &key), PlyVerdict::solved_in(1));
    EXPECT_LT(ts::test_counters().exec - before, all_keys);
    EXPECT_EQ(move_name(b, key), first);
}

TEST_F(HelpTest, LastPlyOfAHelpstalemateTriesEveryMove) {
    // Kf2 gives no check, so it is no mate candidate, yet it stalemates.
    load("8/8/8/8/8/5K2/7p/7k w - -", JT_HELPSTALE);
    Movelist cand, all, sol;
    move1gen(b, cand);
    move_gen(b, &all);
    const uint32_t before = ts::test_counters().exec;
    const PlyVerdict r = do_help(run.job(), b, 1, &sol, nullptr);
    EXPECT_EQ(r, PlyVerdict::solved_in(1));
    EXPECT_EQ(int(ts::test_counters().exec - before), ml_count(all));
    EXPECT_EQ(names(b, sol), std::set<std::string>({"f3f2"}));
    EXPECT_EQ(names(b, cand).count("f3f2"), 0u);
}

TEST_F(HelpTest, LastPlyWithoutMovesOrCandidates) {
    // Black is to give the last ply but is stalemated itself; its blocked
    // pawn keeps the material rules out of the way.
    load("7k/5K1p/7P/8/8/8/8/8 b - -", JT_HELPMATE);
    EXPECT_EQ(do_help(run.job(), b, 1, nullptr, nullptr),
              PlyVerdict::fails_within(1));  // no candidate
    load("7k/5K1p/7P/8/8/8/8/8 b - -", JT_HELPSTALE);
    EXPECT_EQ(do_help(run.job(), b, 1, nullptr, nullptr), PlyVerdict::never());  // no move at all
    // A move that gives check does not stalemate: Qb8+ is no key.
    load("k7/8/2K5/8/8/8/8/1Q6 w - -", JT_HELPSTALE);
    Movelist sol;
    EXPECT_TRUE(do_help(run.job(), b, 1, &sol, nullptr).solved());
    const std::vector<std::string> want = reference(b, 1).within;
    EXPECT_EQ(names(b, sol), std::set<std::string>(want.begin(), want.end()));
    EXPECT_EQ(names(b, sol).count("b1b8"), 0u);
}

// ---------------------------------------------------------------- zero plies

struct GoalCase {
    const char* fen;
    int jobtype;
    PlyVerdict want;
};

const GoalCase goal_cases[] = {
    {"7k/6Q1/6K1/8/8/8/8/8 b - -", JT_HELPMATE, PlyVerdict::solved_in(0)},  // mated
    {"7k/6Q1/6K1/8/8/8/8/8 b - -", JT_HELPSTALE, PlyVerdict()},  // mated is not stalemated
    {"7k/8/6Q1/8/8/8/8/6K1 b - -", JT_HELPSTALE, PlyVerdict::solved_in(0)},  // stalemated
    {"7k/8/6Q1/8/8/8/8/6K1 b - -", JT_HELPMATE, PlyVerdict()},
    {"7k/8/6K1/8/8/8/8/R7 b - -", JT_HELPMATE, PlyVerdict()},  // mate in 1 is not mate in 0
};

TEST_F(HelpTest, ZeroPliesOnlyTestTheGoal) {
    for (const GoalCase& c : goal_cases) {
        for (int p : {0, -2}) {
            load(c.fen, c.jobtype);
            SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(p));
            Movelist sol;
            ml_clear(sol);
            *sol.ml_end++ = Move{};  // stale content must go
            Move key{};
            key.m_from = 0;
            const uint32_t before = ts::test_counters().exec;
            EXPECT_EQ(do_help(run.job(), b, p, &sol, &key), c.want);
            EXPECT_EQ(ts::test_counters().exec, before);
            EXPECT_EQ(ml_count(sol), 0);
            EXPECT_EQ(key.m_from, -1);
        }
        load(c.fen, c.jobtype);
        EXPECT_EQ(ana_dispatch(run.job(), b, 0, nullptr, nullptr, nullptr), in_moves(c.want));
    }
}

TEST_F(HelpTest, OtherJobTypesPanic) {
    load("7k/8/6K1/8/8/8/8/R7 b - -", JT_SELFMATE);
    EXPECT_DEATH(do_help(run.job(), b, 2, nullptr, nullptr), "Panic: jobtype 2");
}

// ---------------------------------------------------------------- bounds

struct BoundCase {
    const char* fen;
    int jobtype;
    int plies;
    PlyVerdict want;
    const char* why;
};

const BoundCase bound_cases[] = {
    // Each white move stalemates black or leaves it only Kxh7, after which
    // king and knight cannot mate: no helpmate at any depth.
    {"7k/5K1P/8/7N/8/8/8/8 w - -", JT_HELPMATE, 3, PlyVerdict::never(), "each move fails for ever"},
    {"7k/5K1P/8/7N/8/8/8/8 w - -", JT_HELPMATE, 5, PlyVerdict::never(), "each move fails for ever"},
    // With a move that only fails within the plies asked the bound stays.
    {"8/8/8/8/8/2k5/8/K6R w - -", JT_HELPMATE, 3, PlyVerdict::fails_within(3),
     "bound equals the plies"},
    // Bare kings in a helpstalemate, even plies: capped to 62 plies.
    {"8/8/8/4k3/8/8/4K3/8 w - -", JT_HELPSTALE, 2, PlyVerdict::fails_within(62), "never, capped"},
    {"8/8/8/4k3/8/8/4K3/8 w - -", JT_HELPSTALE, 3, PlyVerdict::never(), "never"},
};

TEST_F(HelpTest, FailureBoundsAreOddAndAtMost63) {
    for (const BoundCase& c : bound_cases) {
        load(c.fen, c.jobtype);
        SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.plies) + ": " + c.why);
        ASSERT_EQ(reference(b, c.plies).length, -1);
        // The plain search proves the bound of the case.  The mate targets
        // settle a node for its own plies only: with them the bound may be
        // smaller, never below the plies asked, and odd where they are.
        run.ctx.switches.help_goal = false;
        EXPECT_EQ(do_help(run.job(), b, c.plies, nullptr, nullptr), c.want);
        run.ctx.switches.help_goal = true;
        const PlyVerdict goal = do_help(run.job(), b, c.plies, nullptr, nullptr);
        EXPECT_FALSE(goal.solved());
        EXPECT_GE(goal.plies(), c.plies);
        EXPECT_LE(goal.plies(), c.want.plies());
        if (c.plies % 2) {
            EXPECT_EQ(goal.plies() % 2, 1);
        }
    }
    // In moves: a failure capped at 62 plies is 31 moves.
    load("8/8/8/4k3/8/8/4K3/8 w - -", JT_HELPSTALE);
    EXPECT_EQ(ana_dispatch(run.job(), b, 1, nullptr, nullptr, nullptr), Verdict::fails_within(31));
}

// ---------------------------------------------------------------- memory

TEST_F(HelpTest, MemoryProbeAcceptsKnownSuccessorsWithoutExecuting) {
    acm_table_make(run.memory, 100003);
    run.ctx.acm_flags = ACM_USE | ACM_TRUST;
    opt.e_level = 8;
    // The mate targets settle most successors without a note in the memory.
    run.ctx.switches.help_goal = false;
    // White gives the last of three plies; no white move mates at once, so
    // every successor is a position with one move to go for black.
    load("7k/8/5K2/8/8/8/8/R7 w - -", JT_HELPMATE);
    // The first run notes every successor in the memory.
    Movelist sol1, sol2;
    const uint32_t e0 = ts::test_counters().exec;
    const PlyVerdict first = do_help(run.job(), b, 3, &sol1, nullptr);
    const uint32_t e1 = ts::test_counters().exec;
    const PlyVerdict second = do_help(run.job(), b, 3, &sol2, nullptr);
    const uint32_t e2 = ts::test_counters().exec;
    EXPECT_EQ(first, second);
    EXPECT_EQ(names(b, sol1), names(b, sol2));
    EXPECT_GT(e1 - e0, 0u);
    // Every successor was noted by the first run, so none is executed again.
    EXPECT_EQ(e2 - e1, 0u);
    const RefAnswer want = reference(b, 3);
    EXPECT_EQ(first.solved(), want.length >= 0);

    // Without the -e bit the memory is not probed before each move.
    opt.e_level = 0;
    const uint32_t e3 = ts::test_counters().exec;
    Movelist sol3;
    EXPECT_EQ(do_help(run.job(), b, 3, &sol3, nullptr), first);
    EXPECT_GT(ts::test_counters().exec - e3, 0u);
    acm_table_make(run.memory, 0);
}

}  // namespace
