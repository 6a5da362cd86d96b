// The goal bound of help play, its distance tables and the mate targets.
// The tables against a breadth-first walk of every piece's moves on an
// empty board (pawns promoting to each figure); the bound and the targets
// against goals that must stay in reach (promotion, castling, e.p., mate
// by capture, double and discovered check, a flight blocked by a capture,
// stalemates with pinned and blocked pawns) and against the plain help
// search on generated positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/help_positions.h"
#include "board/move_exec.h"
#include "movegen/move_gen.h"
#include "search/do_help.h"
#include "search/goal_distance.h"
#include "search/help_bound.h"
#include "search/help_targets.h"

namespace {

// ------------------------------------------------------------ distances

int iabs(int x) { return x < 0 ? -x : x; }

bool hits(int u, int e, int t) {
    const int dx = (t & 7) - (e & 7), dy = (t >> 3) - (e >> 3);
    if (e == t) return false;
    switch (u) {
        case 0: return dy == 1 && iabs(dx) == 1;
        case U_BLACK_PAWN: return dy == -1 && iabs(dx) == 1;
        case F_KNIGHT: return iabs(dx) * iabs(dy) == 2;
        case F_BISHOP: return iabs(dx) == iabs(dy);
        case F_ROOK: return dx == 0 || dy == 0;
        case F_QUEEN: return iabs(dx) == iabs(dy) || dx == 0 || dy == 0;
        default: return iabs(dx) <= 1 && iabs(dy) <= 1;
    }
}

// The squares unit u on s moves to on an empty board, with the unit it is
// afterwards (a pawn reaching the last rank becomes each figure).
template <class F>
void each_move(int u, int s, F&& to) {
    const int x = s & 7, y = s >> 3;
    auto on = [](int a, int b) { return a >= 0 && a < 8 && b >= 0 && b < 8; };
    if (u == 0 || u == U_BLACK_PAWN) {
        const int dir = u == 0 ? 1 : -1, last = u == 0 ? 7 : 0, start = u == 0 ? 1 : 6;
        auto step = [&](int nx, int ny) {
            if (!on(nx, ny)) return;
            if (ny != last) return to(nx + 8 * ny, u);
            for (int g = F_KNIGHT; g <= F_QUEEN; ++g) to(nx + 8 * ny, g);
        };
        for (int dx = -1; dx <= 1; ++dx) step(x + dx, y + dir);
        if (y == start) step(x, y + 2 * dir);
        return;
    }
    for (int t = 0; t < 64; ++t) {
        if (t == s) continue;
        const int dx = (t & 7) - x, dy = (t >> 3) - y;
        const bool line = dx == 0 || dy == 0 || iabs(dx) == iabs(dy);
        bool ok = false;
        if (u == F_KNIGHT) ok = iabs(dx) * iabs(dy) == 2;
        if (u == F_KING) ok = iabs(dx) <= 1 && iabs(dy) <= 1;
        if (u == F_BISHOP) ok = iabs(dx) == iabs(dy);
        if (u == F_ROOK) ok = dx == 0 || dy == 0;
        if (u == F_QUEEN) ok = line;
        if (ok) to(t, u);
    }
}

TEST(GoalDistance, TablesAgreeWithAWalkOfEveryMove) {
    int wrong = 0;
    std::string faults;
    for (int u = 0; u < GOAL_UNITS; ++u)
        for (int s = 0; s < 64; ++s) {
            if ((u == 0 || u == U_BLACK_PAWN) && (s < 8 || s >= 56)) continue;
            int dist[64][GOAL_UNITS];
            for (auto& row : dist)
                for (int& v : row) v = GOAL_FAR;
            int queue[64 * GOAL_UNITS][2], head = 0, tail = 0;
            dist[s][u] = 0;
            queue[tail][0] = s, queue[tail++][1] = u;
            while (head < tail) {
                const int p = queue[head][0], pu = queue[head++][1];
                each_move(pu, p, [&](int t, int tu) {
                    if (dist[t][tu] != GOAL_FAR) return;
                    dist[t][tu] = dist[p][pu] + 1;
                    queue[tail][0] = t, queue[tail++][1] = tu;
                });
            }
            for (int t = 0; t < 64; ++t) {
                int occ = GOAL_FAR, att = GOAL_FAR;
                for (int e = 0; e < 64; ++e)
                    for (int v = 0; v < GOAL_UNITS; ++v) {
                        if (dist[e][v] == GOAL_FAR) continue;
                        if (e == t) occ = std::min(occ, dist[e][v]);
                        if (hits(v, e, t)) att = std::min(att, dist[e][v]);
                    }
                if (occ != goal_occ(u, s, t) || att != goal_att(u, s, t)) {
                    if (++wrong < 10)
                        faults += "unit " + std::to_string(u) + " " + std::to_string(s) + "-" +
                                  std::to_string(t) + "\n";
                }
                const Bits64 bit = Bits64(1) << t;
                for (int c = 0; c < GOAL_LEVELS; ++c) {
                    EXPECT_EQ((goal_occ_within[u][s][c] & bit) != 0, occ <= c);
                    EXPECT_EQ((goal_att_within[u][s][c] & bit) != 0, att <= c);
                }
                EXPECT_EQ((goal_attacks[u][s] & bit) != 0, hits(u, s, t));
            }
        }
    EXPECT_EQ(wrong, 0) << faults;
}

// ------------------------------------------------------------ the bound

struct BoundBoard : ::testing::Test {
    std::unique_ptr<Board> b = std::make_unique<Board>();
    TargetCheckGauge checks;  // the job's gauge of the targets' check tests

    // The budgets of a help play of `plies` plies from here: the side that
    // gives the last move and the moves each side has.
    struct Budget {
        int mater, m, d;
    };
    Budget budget(int plies) const {
        if (plies & 1) return {b->tomove, (plies + 1) / 2, (plies - 1) / 2};
        return {b->tomove ^ 1, plies / 2, plies / 2};
    }
    bool out_of_reach(int plies, bool mate) const {
        const Budget g = budget(plies);
        return goal_out_of_reach(*b, g.mater, g.m, g.d, mate);
    }
    bool plain_solves(int plies, int jobtype) { return hp::plain_help_solves(*b, plies, jobtype); }

    // The goal targets of a help play of `plies` plies from here, or -1
    // when there would be too many.
    std::vector<GoalTarget> targets;
    long make_targets(int plies, bool mate) {
        const Budget g = budget(plies);
        targets.resize(1u << 16);
        uint32_t work = 1u << 20;
        checks = {};  // each list a job's first: its check tests asked
        const long n = goal_targets_make(*b, g.mater, g.m, g.d, mate, targets.data(),
                                         targets.size(), work, checks);
        targets.resize(size_t(std::max(n, 0L)));
        return n;
    }
};

struct BoundCase {
    const char* fen;
    int jobtype;
    int plies;
    const char* why;
};

// Each goal is reached in the plies given; the bound must leave it.
const BoundCase reach_cases[] = {
    {"k7/2P5/1K6/8/8/8/8/8 w - -", JT_HELPMATE, 1, "mate by promotion: c8=Q or c8=R"},
    {"4rkr1/4p1p1/8/8/8/8/8/4K2R w K -", JT_HELPMATE, 1, "mate by castling: O-O"},
    {"8/8/8/7B/2p1p3/2pkp3/8/R3K3 w Q -", JT_HELPMATE, 1, "O-O-O, the king guarding c2"},
    {"r3k3/1ppp4/N7/3N4/8/8/8/7K b q -", JT_HELPMATE, 2, "the mated side castles: O-O-O Ne7"},
    {"3nqb2/4kp2/4pp2/1B1pP3/8/8/8/3R3K w - d6", JT_HELPMATE, 1, "mate by e.p.: exd6"},
    {"4r1k1/5ppp/8/8/8/8/8/4R2K w - -", JT_HELPMATE, 1, "mate by capture: Rxe8"},
    {"k2N2R1/pp6/8/8/8/8/8/7K w - -", JT_HELPMATE, 1, "double and discovered check: Nb6, Nc6"},
    {"6rk/6pp/8/6N1/8/8/8/K7 w - -", JT_HELPMATE, 1, "every flight blocked: Nf7"},
    {"r5Bk/6pp/8/6N1/8/8/8/1K6 b - -", JT_HELPMATE, 2, "a flight blocked by a capture: Rxg8 Nf7"},
    {"R7/8/8/8/8/5K2/6p1/7k b - -", JT_HELPMATE, 2, "a flight blocked by a promotion: g1=R Rh8"},
    {"7k/5Q2/8/8/8/8/8/K7 w - -", JT_HELPSTALE, 1, "stalemate of a bare king: Qg6"},
    {"k7/P7/1K6/8/8/8/8/8 b - -", JT_HELPSTALE, 0, "stalemate now"},
    {"7R/8/8/8/8/p1K5/8/1k6 b - -", JT_HELPSTALE, 2,
     "the king steps in front of its pawn: Ka2 Rh1"},
    {"7k/5K2/6P1/p7/8/8/8/R7 w - -", JT_HELPSTALE, 1, "a pawn blocked by the last move: Ra4"},
    {"7k/5K2/6P1/p3p3/8/8/1B6/R7 w - -", JT_HELPSTALE, 1, "one pawn pinned, one blocked: Ra4"},
};

TEST_F(BoundBoard, LeavesEveryGoalThatCanBeReached) {
    for (const BoundCase& c : reach_cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_TRUE(plain_solves(c.plies, c.jobtype)) << "not a goal in reach";
        EXPECT_FALSE(out_of_reach(c.plies, c.jobtype == JT_HELPMATE));
    }
}

// Goals the bound proves out of reach without a move.
const BoundCase prune_cases[] = {
    {"8/8/8/3k4/8/8/8/R3K3 w - -", JT_HELPMATE, 3, "a rook alone cannot take nine squares"},
    {"6rk/6pp/8/8/8/8/N7/K7 w - -", JT_HELPMATE, 3, "the knight is too far to check"},
    {"7k/5K2/6P1/8/pppp4/8/8/8 w - -", JT_HELPSTALE, 1,
     "three pawns out of line to stop, one move"},
};

TEST_F(BoundBoard, ProvesFarGoalsOutOfReach) {
    for (const BoundCase& c : prune_cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_FALSE(plain_solves(c.plies, c.jobtype));
        EXPECT_TRUE(out_of_reach(c.plies, c.jobtype == JT_HELPMATE));
    }
}

// Generated positions: wherever the bound says out of reach, the plain
// search finds nothing; and it says so often enough to be worth having.
TEST_F(BoundBoard, NeverContradictsThePlainSearch) {
    std::mt19937 rng(25);
    int tried = 0, pruned = 0, wrong = 0;
    std::string faults;
    while (tried < 20000) {
        const std::string fen = hp::random_help_fen(rng, 4 + int(rng() % 9));
        if (fen.empty() || !m2t::load(*b, fen)) continue;
        const int jobtype = rng() % 2 ? JT_HELPMATE : JT_HELPSTALE;
        const int plies = 1 + int(rng() % 4);
        ++tried;
        if (!out_of_reach(plies, jobtype == JT_HELPMATE)) continue;
        ++pruned;
        if (plain_solves(plies, jobtype)) {
            ++wrong;
            faults += fen + " " + std::to_string(plies) + "\n";
        }
    }
    EXPECT_EQ(wrong, 0) << faults;
    EXPECT_GT(pruned, tried / 5) << pruned << " of " << tried;
}

// The cache of verdicts: each pair of asks below differs in one thing
// only (the moves of either side, the side giving the last move, the
// goal, a castling right, the e.p. pawn: the same pieces, so the same
// slot) and gets the other verdict from the bound.  The
// cache, asked in turn, in reverse and each ask twice, answers as the
// bound does, though it keeps the last verdict of each position.
TEST_F(BoundBoard, CacheAnswersOnlyForItsOwnBudgetsAndGoal) {
    struct Ask {
        const char* fen;
        int mater, m, d;
        bool mate;
        uint8_t castle;  // White's rights
        bool out;        // the bound's verdict
    };
    const char* rook = "8/8/8/8/8/1k6/8/R3K3 w - -";
    const char* centre = "8/8/8/3k4/8/8/8/R3K3 w - -";
    // Black's a-pawn pushes unless White takes it e.p. (a stalemate then).
    const char* ep = "7k/5Q2/8/pP6/8/8/8/K7 w - a6";
    const char* no_ep = "7k/5Q2/8/pP6/8/8/8/K7 w - -";
    const Ask asks[] = {
        {rook, C_WHITE, 1, 1, true, 0, true},    {rook, C_WHITE, 2, 1, true, 0, false},
        {rook, C_WHITE, 1, 2, true, 0, false},   {rook, C_BLACK, 1, 2, true, 0, true},
        {rook, C_WHITE, 1, 1, true, 2, false},   {centre, C_WHITE, 1, 3, false, 0, true},
        {centre, C_WHITE, 1, 3, true, 0, false}, {ep, C_WHITE, 1, 0, false, 0, false},
        {no_ep, C_WHITE, 1, 0, false, 0, true},
    };
    HelpBoundCache cache;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < int(std::size(asks)); ++i) {
            const Ask& a = asks[round == 1 ? std::size(asks) - 1 - i : i];
            SCOPED_TRACE(std::string(a.fen) + " ask " + std::to_string(i) + " round " +
                         std::to_string(round));
            ASSERT_TRUE(m2t::load(*b, a.fen));
            b->b_castle[C_WHITE] = a.castle;
            ASSERT_EQ(goal_out_of_reach(*b, a.mater, a.m, a.d, a.mate), a.out);
            for (int again = 0; again <= (round == 2); ++again)
                EXPECT_EQ(goal_out_of_reach(cache, *b, a.mater, a.m, a.d, a.mate), a.out);
        }
}

// Generated positions, each asked under random budgets and goals, then
// asked again: the cache never answers other than the bound.
TEST_F(BoundBoard, CacheAgreesWithTheBound) {
    std::mt19937 rng(2525);
    struct Ask {
        std::string fen;
        int mater, m, d;
        bool mate;
    };
    std::vector<Ask> asks;
    while (asks.size() < 3000) {
        const std::string fen = hp::random_help_fen(rng, 4 + int(rng() % 9));
        if (fen.empty() || !m2t::load(*b, fen)) continue;
        for (int n = 0; n < 4; ++n)
            asks.push_back(
                {fen, int(rng() % 2), 1 + int(rng() % 3), int(rng() % 4), rng() % 2 == 0});
    }
    HelpBoundCache cache;
    int wrong = 0, out = 0, gauged_wrong = 0, stronger = 0, weaker = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::shuffle(asks.begin(), asks.end(), rng);
        for (const Ask& a : asks) {
            ASSERT_TRUE(m2t::load(*b, a.fen));
            const bool plain = goal_out_of_reach(*b, a.mater, a.m, a.d, a.mate);
            wrong += goal_out_of_reach(cache, *b, a.mater, a.m, a.d, a.mate) != plain;
            out += plain;
            // A gauge that asks for the captures changes nothing; one that
            // no longer does never proves more than the bound.
            StaleGauge on, off;
            for (uint32_t i = 0; i < StaleGauge::CAPTURE_TRIAL; ++i) off.asked(a.m, a.d, false);
            gauged_wrong += goal_out_of_reach(*b, a.mater, a.m, a.d, a.mate, &on) != plain;
            const bool without = goal_out_of_reach(*b, a.mater, a.m, a.d, a.mate, &off);
            stronger += without && !plain;
            weaker += plain && !without;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(gauged_wrong, 0);
    EXPECT_EQ(stronger, 0);
    EXPECT_GT(weaker, 0);
    EXPECT_GT(out, 0);
    EXPECT_LT(out, 2 * int(asks.size()));
}

// ------------------------------------------------------------ mate targets

TEST_F(BoundBoard, TargetsLeaveEveryGoalThatCanBeReached) {
    for (const BoundCase& c : reach_cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_TRUE(plain_solves(c.plies, c.jobtype)) << "not a goal in reach";
        EXPECT_GT(make_targets(c.plies, c.jobtype == JT_HELPMATE), 0);
    }
}

TEST_F(BoundBoard, TargetsProveFarMatesOutOfReach) {
    const BoundCase cases[] = {
        {"8/8/8/3k4/8/8/8/R3K3 w - -", JT_HELPMATE, 3, "a rook alone cannot take nine squares"},
        {"6rk/6pp/8/8/8/8/N7/K7 w - -", JT_HELPMATE, 3, "the knight is too far to check"},
        {"K7/1r6/8/8/8/5N2/8/1r5k b - -", JT_HELPMATE, 6,
         "king and knight need the king beside the corner, and it is six moves away"},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_FALSE(plain_solves(c.plies, c.jobtype));
        EXPECT_EQ(make_targets(c.plies, true), 0);
    }
}

// Where no second check can come, the checker's line must be empty in the
// goal and nothing may answer the check: a piece of D that must fill a
// flight and would then capture the checker or step into its line, a
// piece of D that does so from where it stands, or one in the line, that
// has no time to go and that M cannot take in time, leaves no mate.  A pin
// counts as a second check (the pinning piece checks on an empty board).
struct AnsweredCase {
    const char* fen;
    int plies;
    int king, checker;  // squares of D's king and of the checker in the goal
    Bits64 blocked;     // the flights D fills there
    const char* why;
};

TEST_F(BoundBoard, TargetsKeepMatesWhereNothingAnswersTheCheck) {
    const AnsweredCase cases[] = {
        {"R5qk/8/5K2/8/8/8/8/1R6 w - -", 1, 63, 7, 1ull << 62,
         "Rh1: the queen on g8 would step to h7, but the rook on a8 pins it (and would check "
         "through it on an empty board)"},
        {"6qk/8/7K/4N3/8/8/1B6/8 w - -", 1, 63, 53, 1ull << 62,
         "Nf7: the queen could take the knight, but the bishop checks too"},
        {"6qk/8/7K/4N3/8/8/1B6/8 w - -", 1, 63, 9, 1ull << 62,
         "the same mate listed from the bishop, whose line the knight opens"},
        {"7k/5Kp1/8/7p/6N1/8/8/1R6 b - -", 2, 63, 7, 0,
         "hxg4 Rh1: the pawn in the rook's line leaves it by a capture"},
    };
    for (const AnsweredCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_TRUE(plain_solves(c.plies, JT_HELPMATE)) << "not a goal in reach";
        ASSERT_GT(make_targets(c.plies, true), 0);
        bool listed = false;
        for (const GoalTarget& t : targets)
            listed |= t.king == c.king && t.square[0] == c.checker && t.blocked == c.blocked;
        EXPECT_TRUE(listed);
    }
}

TEST_F(BoundBoard, TargetsDropMatesWhoseCheckIsAnswered) {
    const BoundCase cases[] = {
        {"7K/B7/1p5k/5p2/2N5/5q2/8/8 w - -", JT_HELPMATE, 3,
         "Be3 and Ne5 need the queen on h5, from where it steps to g5"},
        {"7K/B7/1p2N2k/8/4qp2/8/8/8 w - -", JT_HELPMATE, 3,
         "the queen must fill g6 or h5, and from either it answers a bishop's check"},
        {"3n3k/6pp/8/8/8/8/8/R6K w - -", JT_HELPMATE, 1,
         "Ra8: the knight on d8 stands in the line and has no move to leave it"},
        {"7k/6pp/1n6/8/8/8/8/R6K w - -", JT_HELPMATE, 1,
         "Ra8: the knight on b6 would take the rook, and has no move to go"},
        {"6k1/6pr/3K4/8/6N1/8/2p1p3/8 w - -", JT_HELPMATE, 3,
         "Nf6 and Ke7 with the rook on h8: the pawn on g7 would take the knight, and black has "
         "no move to spare for it (the rook could fill g7, but not both flights)"},
        {"8/B5K1/1p6/3N1p1k/4q3/8/8/8 w - -", JT_HELPMATE, 3,
         "Nf6 and Be3 need the queen on h4, from where it takes the knight over g5, a square "
         "no man can reach in time"},
        {"7K/8/4N2k/1pB5/5p2/6q1/8/8 w - -", JT_HELPMATE, 3,
         "Bf8 and Nxf4 need the queen on g5, from where it steps to g7 over g6, which only the "
         "queen itself could fill"},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_FALSE(plain_solves(c.plies, c.jobtype));
        EXPECT_EQ(make_targets(c.plies, true), 0);
    }
}

// The tests of the checks are gauged per job: after a long run of tests
// that never empty a list (a lone bishop's checks, which D has no piece to
// answer) they are no longer asked, so a target they would drop is kept,
// and the next job asks them again.
TEST_F(BoundBoard, CheckTestsStopWhereTheyNeverCutAndStartAgainWithTheJob) {
    const char* answered = "3n3k/6pp/8/8/8/8/8/R6K w - -";  // Ra8: the knight is in the line
    std::vector<GoalTarget> out(1u << 16);
    const auto make = [&](int plies) {
        const Budget g = budget(plies);
        uint32_t work = 1u << 20;
        return goal_targets_make(*b, g.mater, g.m, g.d, true, out.data(), out.size(), work, checks);
    };
    ASSERT_TRUE(m2t::load(*b, answered));
    checks = {};
    ASSERT_EQ(make(1), 0);
    checks = {};
    ASSERT_TRUE(m2t::load(*b, "3k4/8/3K4/8/8/8/8/R7 w - -"));
    long tested = 0;
    for (int i = 0; i < 1000 && tested <= 8192; ++i) {
        const long n = make(5);
        ASSERT_GT(n, 0);
        tested += n;
    }
    ASSERT_GT(tested, 8192);
    ASSERT_TRUE(m2t::load(*b, answered));
    EXPECT_GT(make(1), 0);
    checks = {};
    EXPECT_EQ(make(1), 0);
}

bool same_target(const GoalTarget& x, const GoalTarget& y) {
    if (x.blocked != y.blocked || x.king != y.king || x.count != y.count || x.cost_m != y.cost_m ||
        x.cost_d != y.cost_d || x.walk != y.walk)
        return false;
    for (int i = 0; i < x.count; ++i)
        if (x.idx[i] != y.idx[i] || x.square[i] != y.square[i] || x.unit[i] != y.unit[i])
            return false;
    return true;
}

// Generated positions, helpmates and helpstalemates: where the list of a
// help play is empty the plain search finds no goal, and where a move leaves no target alive
// nothing follows it; the list after a move, made before it, is the one the child's filter makes;
// the list and the move test each prove something often enough to be worth having.
TEST_F(BoundBoard, TargetsNeverContradictThePlainSearch) {
    std::mt19937 rng(26);
    int tried = 0, empty = 0, moves = 0, skipped = 0, wrong = 0, compared = 0, differ = 0;
    std::string faults;
    std::vector<GoalTarget> after, filtered;
    while (tried < 3000) {
        const std::string fen = hp::random_help_fen(rng, 4 + int(rng() % 9));
        if (fen.empty() || !m2t::load(*b, fen)) continue;
        const int plies = 1 + int(rng() % 4);
        const int jobtype = rng() % 2 ? JT_HELPMATE : JT_HELPSTALE;
        const long n = make_targets(plies, jobtype == JT_HELPMATE);
        if (n < 0) continue;
        ++tried;
        if (n == 0) {
            ++empty;
            if (plain_solves(plies, jobtype)) {
                ++wrong;
                faults += fen + " " + std::to_string(plies) + ": list empty\n";
            }
            continue;
        }
        const Budget g = budget(plies);
        const bool mater_moves = b->tomove == g.mater;
        const TargetList list{targets.data(), uint32_t(targets.size())};
        after.resize(targets.size());
        filtered.resize(targets.size());
        Movelist ml;
        move_gen(*b, &ml);
        for (Move* w = ml.ml_first; w; w = w->link) {
            ++moves;
            const int m = mater_moves ? g.m - 1 : g.m, d = mater_moves ? g.d : g.d - 1;
            checks = {};  // the same check tests asked in both lists
            const long left = goal_targets_after(*b, list, g.mater, *w, m, d, after.data(), checks);
            move_exec(*b, *w);
            if (left > 0) {
                ++compared;
                checks = {};
                const uint32_t k =
                    goal_targets_filter(*b, g.mater, m, d, list, filtered.data(), checks);
                bool same = k == uint32_t(left);
                for (uint32_t i = 0; same && i < k; ++i) same = same_target(after[i], filtered[i]);
                if (!same) {
                    ++differ;
                    faults += fen + " " + std::to_string(plies) + ": the list after a move\n";
                }
            }
            if (left == 0) {
                ++skipped;
                if (plain_solves(plies - 1, jobtype)) {
                    ++wrong;
                    faults += fen + " " + std::to_string(plies) + ": a move not played\n";
                }
            }
            move_undo(*b);
        }
    }
    EXPECT_EQ(wrong, 0) << faults;
    EXPECT_EQ(differ, 0) << faults;
    EXPECT_GT(empty, tried / 5) << empty << " of " << tried;
    EXPECT_GT(skipped, moves / 5) << skipped << " of " << moves;
    EXPECT_GT(compared, moves / 5) << compared << " of " << moves;
}

}  // namespace
