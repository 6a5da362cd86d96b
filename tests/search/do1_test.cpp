// The zero- and one-move solvers against brute force: every legal move is
// executed, and for the self types every defender reply as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../support/board_setup.h"
#include "../support/corpus.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "input/job.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "search/do1mate.h"
#include "search/do1self.h"
#include "search/do1stale.h"
#include "search/search_stats.h"

namespace {

// The one-move solvers' verdicts.
constexpr Verdict GOAL_NOW = Verdict::solved_in(0);
constexpr Verdict NOT_NOW = Verdict();  // fails within 0
constexpr Verdict IN_1 = Verdict::solved_in(1);
constexpr Verdict NOT_IN_1 = Verdict::fails_within(1);
constexpr Verdict NEVER_WON = Verdict::never();

// ---------------------------------------------------------------- set-up

using ts::Problem;
using ts::same_position;
using ts::side_in_check;
using ts::sq;

// Places the board field of a FEN line ("6k1/5ppp/8/...") in the order the
// set-up uses: the kings first, then queen, rook, bishop, knight, pawn,
// white from rank 1 up, black from rank 8 down, files a..h.
void setup(Board& b, const char* placement, int tomove) {
    ts::place_pieces(b, placement, tomove, ts::Order::by_figure);
}

// A whole FEN line: placement, side, castling, e.p. square.
void setup_fen(Board& b, const std::string& fen) {
    char place[100], side[4], castle[8], ep[4];
    ASSERT_EQ(std::sscanf(fen.c_str(), "%99s %3s %7s %3s", place, side, castle, ep), 4) << fen;
    setup(b, place, side[0] == 'b' ? C_BLACK : C_WHITE);
    for (const char* c = castle; *c; ++c) {
        if (*c == 'K') b.b_castle[0] |= 1;
        if (*c == 'Q') b.b_castle[0] |= 2;
        if (*c == 'k') b.b_castle[1] |= 1;
        if (*c == 'q') b.b_castle[1] |= 2;
    }
    // b_ep names the pawn that double-stepped, one rank beyond the square passed.
    if (ep[0] != '-') b.b_ep = int16_t(sq(ep) + (ep[1] == '3' ? 16 : -16));
}

// ------------------------------------------------------------ brute force

using Key = std::tuple<int, int, int>;  // from, to, figure after the move
Key key_of(const Move& m) { return {m.m_from, m.m_to, m.m_fig}; }

std::vector<Move> legal_moves(const Board& b) {
    Movelist l;
    move_gen(b, &l);
    std::vector<Move> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(*m);
    return v;
}

bool is_mated(const Board& b) { return side_in_check(b) && legal_moves(b).empty(); }
bool is_stalemated(const Board& b) { return !side_in_check(b) && legal_moves(b).empty(); }

// Side to move must force the opponent to mate (stalemate) it at once.
bool self_goal_after(Board& b, bool mate) {
    std::vector<Move> replies = legal_moves(b);
    if (replies.empty()) return false;
    for (const Move& r : replies) {
        move_exec(b, r);
        bool ok = mate ? is_mated(b) : is_stalemated(b);
        move_undo(b);
        if (!ok) return false;
    }
    return true;
}

enum Goal { MATE, STALE, SELFMATE, SELFSTALE };

bool brute_is_key(Board& b, const Move& m, Goal g) {
    move_exec(b, m);
    bool ok = false;
    switch (g) {
        case MATE: ok = is_mated(b); break;
        case STALE: ok = is_stalemated(b); break;
        case SELFMATE: ok = self_goal_after(b, true); break;
        case SELFSTALE: ok = self_goal_after(b, false); break;
    }
    move_undo(b);
    return ok;
}

std::vector<Key> brute_keys(Board& b, Goal g) {
    std::vector<Key> keys;
    for (const Move& m : legal_moves(b))
        if (brute_is_key(b, m, g)) keys.push_back(key_of(m));
    return keys;
}

// The brute-force keys in the order of the given list.
std::vector<Key> in_list_order(Board& b, const Movelist& l, Goal g) {
    std::vector<Key> keys;
    for (const Move* m = l.ml_first; m; m = m->link)
        if (brute_is_key(b, *m, g)) keys.push_back(key_of(*m));
    return keys;
}

// The order a solver walks: candidates (mate) or all moves, check-first
// order where the solver computes check attributes.
std::vector<Key> expected_keys(Board& b, Goal g) {
    Movelist l;
    if (g == MATE) {
        move1gen(b, l);
        ml_ck_attr(b, l);
    } else {
        move_gen(b, &l);
        if (g == SELFMATE) ml_ck_attr(b, l);
    }
    return in_list_order(b, l, g);
}

std::vector<Key> list_keys(const Movelist& l) {
    std::vector<Key> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(key_of(*m));
    return v;
}

Verdict solve(SearchContext& ctx, Board& b, Goal g, const AnaRequest* req) {
    switch (g) {
        case MATE: return do1mate(ctx, b, req);
        case STALE: return do1stale(ctx, b, req);
        case SELFMATE: return do1selfmate(ctx, b, req);
        case SELFSTALE: return do1selfstale(ctx, b, req);
    }
    return NOT_NOW;
}

// A list that is not empty, so that a solver that forgets to empty it shows.
void fill_junk(Movelist& l) {
    ml_clear(l);
    l.ml_flags = 7;
    l.ml_ckset = 0xff;
    l.slots[0] = Move{};
    l.ml_first = l.slots;
    l.ml_end = l.slots + 3;
}

// ------------------------------------------------------- random positions

// Kings not adjacent, pawns off the first and last rank, the side not to
// move not in check, at most two checkers on the side to move.
void random_position(Board& b, std::mt19937& rng, int max_white, int max_black, const int* figs,
                     int nfigs) {
    for (;;) {
        int occ[64] = {};
        int wk = int(rng() % 64), bk;
        do bk = int(rng() % 64);
        while (std::abs(bk % 8 - wk % 8) <= 1 && std::abs(bk / 8 - wk / 8) <= 1);
        ts::attach(b);
        board_clear(b);
        board_add_piece(b, C_WHITE, F_KING, field_at(wk % 8, wk / 8));
        board_add_piece(b, C_BLACK, F_KING, field_at(bk % 8, bk / 8));
        occ[wk] = occ[bk] = 1;
        const int n[2] = {int(rng() % (max_white + 1)), int(rng() % (max_black + 1))};
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n[c]; ++i) {
                int g = figs[rng() % nfigs];
                int s;
                do s = int(rng() % 64);
                while (occ[s] || (g == F_PAWN && (s < 8 || s >= 56)));
                occ[s] = 1;
                board_add_piece(b, c, g, field_at(s % 8, s / 8));
            }
        b.tomove = int8_t(rng() % 2);
        const int c = b.tomove;
        const uint32_t other_king_att = b.b_f[king_field(b, c ^ 1)].datt & side_mask(c);
        uint32_t checkers = b.b_f[king_field(b, c)].datt & side_mask(c ^ 1);
        int nchk = 0;
        for (; checkers; checkers &= checkers - 1) ++nchk;
        if (!other_king_att && nchk <= 2) return;
    }
}

const int all_figs[] = {F_PAWN, F_PAWN, F_KNIGHT, F_BISHOP, F_ROOK, F_QUEEN};

class Do1Test : public ::testing::Test {
  protected:
    ts::TestRun run;

  protected:
    void SetUp() override {
        b = std::make_unique<Board>();
        ts::keep_history(*b);
        before = std::make_unique<Board>();
        job_set_type(JT_MATE);
    }
    void snapshot() { *before = *b; }
    std::unique_ptr<Board> b, before;
    Movelist sol;
    Move key;
};

// ------------------------------------------------------------ mate in 1

TEST_F(Do1Test, BareAttackerNeverMatesAndGetsAnEmptyList) {
    setup(*b, "4k3/4p3/8/8/8/8/8/4K3", C_WHITE);
    fill_junk(sol);
    const uint32_t execs = ts::test_counters().exec;
    AnaRequest req{&sol, &key, nullptr};
    EXPECT_EQ(do1mate(run.job(), *b, &req), NEVER_WON);
    EXPECT_EQ(ts::test_counters().exec, execs);
    EXPECT_EQ(ml_count(sol), 0);
    EXPECT_EQ(sol.ml_first, nullptr);
    EXPECT_EQ(sol.ml_flags, 0u);
    EXPECT_EQ(sol.ml_ckset, 0u);
    EXPECT_EQ(do1mate(run.job(), *b), NEVER_WON);
}

struct MateCase {
    const char* name;
    const char* placement;
    int tomove;
    Verdict result;
    size_t nkeys;
};

// Results and key counts checked against the brute-force keys as well.
const MateCase mate_cases[] = {
    {"checks_without_mate", "4k3/8/8/8/8/8/8/R3K3", C_WHITE, NOT_IN_1, 0},
    {"two_back_rank_mates", "6k1/5ppp/8/8/8/8/8/R3R1K1", C_WHITE, IN_1, 2},
    {"black_mates", "r3r1k1/8/8/8/8/8/5PPP/6K1", C_BLACK, IN_1, 2},
    {"stalemating_move_is_no_mate", "k7/8/8/1Q6/8/8/8/7K", C_WHITE, NOT_IN_1, 0},
    {"mate_by_promotion", "4k3/P7/4K3/8/8/8/8/8", C_WHITE, IN_1, 2},
    // Every knight move uncovers the rook on the eighth rank.
    {"mates_by_discovery", "R2N3k/6pp/8/8/8/8/8/K7", C_WHITE, IN_1, 4},
    {"smothered", "6rk/6pp/8/6N1/8/8/8/6K1", C_WHITE, IN_1, 1},
};

class MateTable : public Do1Test, public ::testing::WithParamInterface<MateCase> {};

TEST_P(MateTable, KeysAreTheMatingMovesInCandidateOrder) {
    const MateCase& c = GetParam();
    setup(*b, c.placement, c.tomove);
    snapshot();
    const std::vector<Key> brute = brute_keys(*b, MATE);
    ASSERT_EQ(brute.size(), c.nkeys);

    fill_junk(sol);
    key.m_from = -7;
    AnaRequest req{&sol, &key, nullptr};
    EXPECT_EQ(do1mate(run.job(), *b, &req), c.result);
    EXPECT_TRUE(same_position(*b, *before));
    EXPECT_EQ(list_keys(sol), expected_keys(*b, MATE));
    std::vector<Key> got = list_keys(sol);
    std::sort(got.begin(), got.end());
    std::vector<Key> want = brute;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    if (!got.empty()) {
        // The list is linked in array order; the key slot holds the last key.
        EXPECT_EQ(sol.ml_first, sol.slots);
        EXPECT_EQ(key_of(key), key_of(sol.ml_end[-1]));
        EXPECT_EQ(key.link, nullptr);  // never into the solver's local list
        EXPECT_EQ(sol.ml_end[-1].link, nullptr);
    } else {
        EXPECT_EQ(key.m_from, -7);
    }
    EXPECT_EQ(do1mate(run.job(), *b), c.result);
    EXPECT_TRUE(same_position(*b, *before));
}

INSTANTIATE_TEST_SUITE_P(Positions, MateTable, ::testing::ValuesIn(mate_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Do1Test, KeySlotAloneStopsAtTheFirstMate) {
    setup(*b, "6k1/5ppp/8/8/8/8/8/R3R1K1", C_WHITE);
    AnaRequest full{&sol, &key, nullptr};
    ASSERT_EQ(do1mate(run.job(), *b, &full), IN_1);
    ASSERT_EQ(ml_count(sol), 2);
    const uint32_t execs_full = ts::test_counters().exec;
    do1mate(run.job(), *b, &full);
    const uint32_t per_full = ts::test_counters().exec - execs_full;

    Move first{};
    AnaRequest key_only{nullptr, &first, nullptr};
    const uint32_t execs = ts::test_counters().exec;
    EXPECT_EQ(do1mate(run.job(), *b, &key_only), IN_1);
    EXPECT_EQ(key_of(first), key_of(sol.slots[0]));
    EXPECT_LT(ts::test_counters().exec - execs, per_full);
}

TEST_F(Do1Test, OnlyCheckingCandidatesAreExecuted) {
    // Black is boxed in: every quiet white move stalemates, Qe8 mates.
    setup(*b, "k7/7R/8/1Q6/8/8/8/7K", C_WHITE);
    uint32_t checking = 0, all = 0;
    for (const Move& m : legal_moves(*b)) {
        ++all;
        move_exec(*b, m);
        checking += side_in_check(*b);
        move_undo(*b);
    }
    AnaRequest req{&sol, nullptr, nullptr};
    const uint32_t execs = ts::test_counters().exec;
    EXPECT_EQ(do1mate(run.job(), *b, &req), IN_1);
    const uint32_t executed = ts::test_counters().exec - execs;
    EXPECT_GE(executed, 1u);
    EXPECT_LE(executed, checking);
    EXPECT_LT(checking, all);
    // Qe8 and Qb7: no stalemating move among them.
    std::vector<Key> got = list_keys(sol), want = brute_keys(*b, MATE);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(want.size(), 2u);
}

// ------------------------------------------------------- stalemate in 1

TEST_F(Do1Test, BareKingsNeverStalemateAndCostNothing) {
    setup(*b, "8/8/8/4k3/8/8/8/4K3", C_WHITE);
    fill_junk(sol);
    const double cost = run.job().cost_done;
    AnaRequest req{&sol, &key, nullptr};
    EXPECT_EQ(do1stale(run.job(), *b, &req), NEVER_WON);
    EXPECT_EQ(run.job().cost_done, cost);
    EXPECT_EQ(ml_count(sol), 0);
    EXPECT_EQ(sol.ml_first, nullptr);
}

struct StaleCase {
    const char* name;
    const char* placement;
    int tomove;
    Verdict result;
    size_t nkeys;
};

const StaleCase stale_cases[] = {
    // A bare attacking king against king and pawn is analysed normally.
    {"bare_king_stalemates", "8/8/8/8/8/5K2/7p/7k", C_WHITE, IN_1, 1},
    {"bare_king_cannot", "8/8/8/8/8/2K5/7p/7k", C_WHITE, NOT_IN_1, 0},
    // Ra8 mates but does not stalemate; the pawns can always move.
    {"mate_is_no_stalemate", "6k1/5ppp/8/8/8/8/8/R5K1", C_WHITE, NOT_IN_1, 0},
    {"queen_has_two", "k7/8/3Q4/8/8/8/8/7K", C_WHITE, IN_1, 2},     // Qb6, Qc7
    {"black_stalemates", "7K/8/8/8/8/8/5q2/k7", C_BLACK, IN_1, 1},  // Qf7
};

class StaleTable : public Do1Test, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleTable, KeysAreTheStalematingMovesInListOrder) {
    const StaleCase& c = GetParam();
    setup(*b, c.placement, c.tomove);
    snapshot();
    ASSERT_EQ(brute_keys(*b, STALE).size(), c.nkeys);
    uint32_t quiet = 0;  // legal moves that give no check
    for (const Move& m : legal_moves(*b)) {
        move_exec(*b, m);
        quiet += !side_in_check(*b);
        move_undo(*b);
    }
    fill_junk(sol);
    AnaRequest req{&sol, &key, nullptr};
    uint32_t tried = run.job().stats.mvx[3];
    EXPECT_EQ(do1stale(run.job(), *b, &req), c.result);
    // A checking move can never stalemate and is not even executed.
    EXPECT_EQ(run.job().stats.mvx[3] - tried, c.result == NEVER_WON ? 0 : quiet);
    EXPECT_TRUE(same_position(*b, *before));
    EXPECT_EQ(list_keys(sol), expected_keys(*b, STALE));
    if (ml_count(sol) > 0) {
        EXPECT_EQ(key_of(key), key_of(sol.ml_end[-1]));
    }
    tried = run.job().stats.mvx[3];
    EXPECT_EQ(do1stale(run.job(), *b), c.result);
    // Without a request the first stalemate ends the search.
    if (c.nkeys >= 2) {
        EXPECT_LT(run.job().stats.mvx[3] - tried, quiet);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, StaleTable, ::testing::ValuesIn(stale_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------- depth 0

struct GoalCase {
    const char* name;
    int jobtype;
    const char* placement;
    Verdict result;
};

// White to move: mated in the first position, stalemated in the second,
// free in the third.
const char* const mated_pos = "k7/8/8/8/8/8/5PPP/r5K1";
const char* const stalemated_pos = "k7/8/8/8/8/1q6/8/K7";
const char* const free_pos = "k7/8/8/8/8/8/8/K7";

const GoalCase goal_cases[] = {
    {"selfmate_mated", JT_SELFMATE, mated_pos, GOAL_NOW},
    {"selfmate_stalemated", JT_SELFMATE, stalemated_pos, NOT_NOW},
    {"selfmate_free", JT_SELFMATE, free_pos, NOT_NOW},
    {"selfstale_mated", JT_SELFSTALE, mated_pos, NOT_NOW},
    {"selfstale_stalemated", JT_SELFSTALE, stalemated_pos, GOAL_NOW},
    {"helpmate_mated", JT_HELPMATE, mated_pos, GOAL_NOW},
    {"helpstale_stalemated", JT_HELPSTALE, stalemated_pos, GOAL_NOW},
    {"helpstale_free", JT_HELPSTALE, free_pos, NOT_NOW},
};

class GoalTable : public Do1Test, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalTable, GoalAlreadyOnTheBoard) {
    const GoalCase& c = GetParam();
    job_set_type(c.jobtype);
    setup(*b, c.placement, C_WHITE);
    fill_junk(sol);
    key.m_from = 5;
    EXPECT_EQ(do0goal(run.job(), *b, &sol, &key), c.result);
    EXPECT_EQ(ml_count(sol), 0);
    EXPECT_EQ(sol.ml_first, nullptr);
    EXPECT_EQ(key.m_from, -1);
    EXPECT_EQ(do0goal(run.job(), *b), c.result);
}

INSTANTIATE_TEST_SUITE_P(Positions, GoalTable, ::testing::ValuesIn(goal_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Do1Test, DepthZeroOfADirectTypePanics) {
    setup(*b, free_pos, C_WHITE);
    job_set_type(JT_STALE);
    EXPECT_DEATH(do0goal(run.job(), *b), "Panic: jobtype 1");
}

// ------------------------------------------- selfmate / selfstalemate in 1

struct SelfCase {
    const char* name;
    const char* placement;
    int tomove;
    Verdict selfmate;
    Verdict selfstale;
};

const SelfCase self_cases[] = {
    // Already mated: solved in 0 for the selfmate, never for the selfstalemate.
    {"already_mated", mated_pos, C_WHITE, GOAL_NOW, NEVER_WON},
    {"already_stalemated", stalemated_pos, C_WHITE, NEVER_WON, GOAL_NOW},
    // The defender has a bare king: it can never mate; the stalemate
    // question stays open.
    {"defender_bare", "4k3/8/8/8/8/8/8/R3K3", C_WHITE, NEVER_WON, NOT_IN_1},
    {"both_bare", free_pos, C_WHITE, NEVER_WON, NEVER_WON},
};

class SelfTable : public Do1Test, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(SelfTable, ResultsAndKeysAgreeWithBruteForce) {
    const SelfCase& c = GetParam();
    setup(*b, c.placement, c.tomove);
    snapshot();
    for (Goal g : {SELFMATE, SELFSTALE}) {
        SCOPED_TRACE(g == SELFMATE ? "selfmate" : "selfstalemate");
        const Verdict want = g == SELFMATE ? c.selfmate : c.selfstale;
        fill_junk(sol);
        AnaRequest req{&sol, &key, nullptr};
        EXPECT_EQ(solve(run.job(), *b, g, &req), want);
        EXPECT_TRUE(same_position(*b, *before));
        if (want == IN_1 || want == NOT_IN_1) {
            EXPECT_EQ(list_keys(sol), expected_keys(*b, g));
        }
        EXPECT_EQ(ml_count(sol) > 0, want == IN_1);
        EXPECT_EQ(solve(run.job(), *b, g, nullptr), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, SelfTable, ::testing::ValuesIn(self_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Do1Test, BareDefenderAnsweredWithoutGeneration) {
    setup(*b, "4k3/8/8/8/8/8/8/R3K3", C_WHITE);
    Movelist list;
    fill_junk(list);
    int depth = -1;
    AcmNode* node = reinterpret_cast<AcmNode*>(&depth);
    EXPECT_EQ(do1selfmate(run.job(), *b, nullptr, &list, &depth, &node), NEVER_WON);
    EXPECT_EQ(depth, -1);
    EXPECT_EQ(ml_count(list), 3);  // untouched
    EXPECT_EQ(node, nullptr);
}

TEST_F(Do1Test, SuppliedListGetsAllAttackerMoves) {
    setup(*b, "7k/7p/8/8/8/8/8/KB4R1", C_WHITE);
    for (bool mate : {true, false}) {
        Movelist list;
        int depth = -1;
        const Verdict r = mate ? do1selfmate(run.job(), *b, nullptr, &list, &depth, nullptr)
                               : do1selfstale(run.job(), *b, nullptr, &list, &depth, nullptr);
        EXPECT_EQ(r, NOT_IN_1);
        EXPECT_EQ(depth, 9999);
        EXPECT_EQ(size_t(ml_count(list)), legal_moves(*b).size());
        // Only the selfmate needs the attacker's check attributes.
        EXPECT_EQ((list.ml_flags & ML_ATTR_DONE) != 0, mate);
    }
}

TEST_F(Do1Test, CapturesOfTheLastDefenderPieceAreNeverTried) {
    // Bxh7 is the only capture and would leave Black with a bare king.
    setup(*b, "7k/7p/8/8/8/8/8/KB4R1", C_WHITE);
    int captures = 0;
    const std::vector<Move> moves = legal_moves(*b);
    for (const Move& m : moves) captures += b->b_f[m.m_to].f_c != C_EMPTY;
    ASSERT_EQ(captures, 1);
    AnaRequest req{&sol, nullptr, nullptr};
    const uint32_t executed = run.job().stats.mvx[3];
    const uint32_t replies = run.job().stats.mvx[2];
    const Sm1Filter filter = run.job().stats.sm1tst;
    EXPECT_EQ(do1selfmate(run.job(), *b, &req), NOT_IN_1);
    // Black always has a quiet pawn or king move: the check attributes of
    // its replies reject every white move without executing a reply.
    EXPECT_EQ(run.job().stats.mvx[2], replies);
    // Every other move is either discarded by the flight test or executed.
    EXPECT_EQ(run.job().stats.sm1tst.tests - filter.tests, moves.size() - 1);
    EXPECT_EQ(run.job().stats.mvx[3] - executed + run.job().stats.sm1tst.succ - filter.succ,
              moves.size() - 1);
}

// Which moves of one white piece the flight test lets through to execution
// (counted by the executions of that piece; no position has a key).
struct FlightCase {
    const char* name;
    const char* placement;
    const char* mover;
    uint32_t executed;  // moves of that piece executed
};

const FlightCase flight_cases[] = {
    // Black Kd4 keeps flights that Nf2 and Ng3 cannot all take.
    {"flights_left", "8/7p/8/8/3k4/8/8/K6N", "h1", 0},
    // A black bishop behind the king on the a1-h8 diagonal: a king step
    // off the diagonal would uncover a check on Ka1.
    {"king_screens_bishop", "8/8/5b2/8/3k4/8/8/K6N", "h1", 2},
    // The knight on c3 stands between Ka1 and the king with the bishop
    // behind: leaving the diagonal opens it up to the black king.
    {"mover_on_the_line", "8/6b1/8/4k3/8/2N5/8/K7", "c3", 8},
    // Only Kb2 stays on a line with the black king; the bishop screened
    // from c3 would be screened from b2 as well.
    {"king_leaves_along_line", "8/6b1/8/4k3/8/2K5/8/8", "c3", 1},
    // Ke5's only flight e6 lies behind it on the file of Re1, which every
    // knight move from e4 opens.  After Nxd6 or Nxf6 the king takes the
    // unguarded knight instead.
    {"xray_through_the_king", "8/8/3p1p2/3pkp2/3pNp2/8/8/K3R3", "e4", 6},
};

class FlightTable : public Do1Test, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(FlightTable, DiscardsOnlyMovesLeavingAFlight) {
    const FlightCase& c = GetParam();
    setup(*b, c.placement, C_WHITE);
    const int mover = b->b_f[sq(c.mover)].f_idx;
    uint32_t legal = 0;
    for (const Move& m : legal_moves(*b)) legal += m.m_idx == mover;
    const uint32_t before_moves = ts::test_counters().made.by_idx[mover];
    const uint32_t discarded = run.job().stats.sm1tst.succ;
    EXPECT_EQ(do1selfmate(run.job(), *b), NOT_IN_1);
    EXPECT_EQ(ts::test_counters().made.by_idx[mover] - before_moves, c.executed);
    EXPECT_GE(run.job().stats.sm1tst.succ - discarded, legal - c.executed);
}

INSTANTIATE_TEST_SUITE_P(Positions, FlightTable, ::testing::ValuesIn(flight_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// ------------------------------------------------------- differential

// One position: the solver's keys are exactly the brute-force keys, in the
// order the solver walks its list, with and without a request, and the
// board comes back unchanged.  Returns whether the position has a key.
bool check_position(SearchContext& ctx, Board& b, Goal g, const std::string& where) {
    auto before = std::make_unique<Board>(b);
    const std::vector<Key> want = expected_keys(b, g);
    Movelist sol;
    Move key;
    AnaRequest req{&sol, &key, nullptr};
    const Verdict r = solve(ctx, b, g, &req);
    EXPECT_TRUE(same_position(b, *before)) << where;
    EXPECT_EQ(list_keys(sol), want) << where;
    if (!want.empty()) {
        EXPECT_EQ(r, IN_1) << where;
        EXPECT_EQ(key_of(key), want.back()) << where;
    } else {
        EXPECT_NE(r, IN_1) << where;
    }
    EXPECT_EQ(solve(ctx, b, g, nullptr), r) << where;
    // No key outside the solver's list: the candidates leave no mate out.
    EXPECT_EQ(brute_keys(b, g).size(), want.size()) << where;
    return !want.empty();
}

struct RandomRun {
    Goal goal;
    int max_white, max_black;
    int positions;
    int min_keyed;  // keyed positions the run must meet (random keys are rare)
};

void random_differential(SearchContext& ctx, Board& b, const RandomRun& run, unsigned seed) {
    std::mt19937 rng(seed);
    int keyed = 0;
    for (int i = 0; i < run.positions && !::testing::Test::HasFailure(); ++i) {
        random_position(b, rng, run.max_white, run.max_black, all_figs, 6);
        keyed += check_position(ctx, b, run.goal, "random position " + std::to_string(i));
    }
    EXPECT_GE(keyed, run.min_keyed);
}

// Positions one move before the goal: the problems solved in one move, and
// in those solved in two, the positions after a key and each defence.
std::vector<Board> one_move_positions(const char* type) {
    std::vector<Board> v;
    auto b = std::make_unique<Board>();
    for (const Problem& p : ts::load_corpus()) {
        if (p.type != type || !p.solved || p.length < 1 || p.length > 2) continue;
        setup_fen(*b, p.fen);
        v.push_back(*b);
        if (p.length == 1) continue;
        for (const std::string& k : p.keys) {
            const Move m = ts::find_legal(*b, k.c_str());
            if (m.m_from < 0) continue;
            move_exec(*b, m);
            for (const Move& d : legal_moves(*b)) {
                move_exec(*b, d);
                v.push_back(*b);
                move_undo(*b);
            }
            move_undo(*b);
        }
    }
    return v;
}

void corpus_differential(SearchContext& ctx, Goal g, const char* type, int min_keyed) {
    std::vector<Board> positions = one_move_positions(type);
    ASSERT_GT(positions.size(), 20u) << "problem corpus missing?";
    int keyed = 0;
    for (size_t i = 0; i < positions.size() && !::testing::Test::HasFailure(); ++i) {
        ts::keep_history(positions[i]);
        keyed += check_position(ctx, positions[i], g,
                                std::string(type) + " position " + std::to_string(i));
    }
    EXPECT_GE(keyed, min_keyed);
}

TEST_F(Do1Test, MateInOneMatchesBruteForce) {
    corpus_differential(run.job(), MATE, "mate", 300);
    random_differential(run.job(), *b, {MATE, 6, 5, 10000, 100}, 1);
}

TEST_F(Do1Test, StalemateInOneMatchesBruteForce) {
    corpus_differential(run.job(), STALE, "stalemate", 30);
    random_differential(run.job(), *b, {STALE, 5, 1, 10000, 0}, 2);
}

TEST_F(Do1Test, SelfmateInOneMatchesBruteForce) {
    const uint32_t discarded = run.job().stats.sm1tst.succ;
    corpus_differential(run.job(), SELFMATE, "selfmate", 100);
    random_differential(run.job(), *b, {SELFMATE, 6, 4, 10000, 0}, 3);
    EXPECT_GT(run.job().stats.sm1tst.succ, discarded);
}

TEST_F(Do1Test, SelfstalemateInOneMatchesBruteForce) {
    corpus_differential(run.job(), SELFSTALE, "selfstalemate", 20);
    random_differential(run.job(), *b, {SELFSTALE, 6, 4, 10000, 0}, 4);
}

// The flight test may only discard moves that are not keys.  Random
// positions meet many discards; the corpus positions meet the keys.
TEST_F(Do1Test, FlightTestNeverDiscardsAKey) {
    std::mt19937 rng(5);
    std::vector<Board> positions = one_move_positions("selfmate");
    for (int i = 0; i < 3000; ++i) {
        random_position(*b, rng, 6, 5, all_figs, 6);
        positions.push_back(*b);
    }
    int discards = 0, keys_kept = 0;
    Sm1Filter count{};
    for (size_t i = 0; i < positions.size(); ++i) {
        Board& p = positions[i];
        ts::keep_history(p);
        Sm1Flights ff;
        sm1_flights_prepare(p, ff);
        for (const Move& m : legal_moves(p)) {
            const bool keep = sm1_flights_keep(p, ff, m, count);
            const bool is_key = brute_is_key(p, m, SELFMATE);
            ASSERT_FALSE(!keep && is_key)
                << "position " << i << " move " << m.m_from << "-" << m.m_to;
            discards += !keep;
            keys_kept += is_key;
        }
    }
    EXPECT_GT(discards, 10000);
    EXPECT_GT(keys_kept, 100);
}

// ------------------------------------------------- transposition memory

class Do1MemoryTest : public Do1Test {
  protected:
    void SetUp() override {
        Do1Test::SetUp();
        run.use_memory(4001);
    }
    // The node of the current position, with its pin released.
    AcmNode* node_of() {
        AcmNode* n = acm_search(run.memory, *b);
        if (n) acm_release(run.memory, n);
        return n;
    }
    // A position from the corpus with a key, or with none.
    void load_position(Goal g, const char* type, bool keyed) {
        for (Board& p : one_move_positions(type)) {
            ts::keep_history(p);
            if (brute_keys(p, g).empty() != keyed) {
                *b = p;
                return;
            }
        }
        FAIL() << "no such position";
    }
};

struct MemoryCase {
    const char* name;
    Verdict stored;  // what the memory holds for the position
    bool with_list;  // a request with a solution list
    Verdict result;
    bool searches;  // the moves are executed
};

// The position has a selfmate key, so solved in 1 and nothing known are
// the truthful verdicts to store; the others are bounds the
// memory may hold from deeper proofs and must be taken as they are.
const MemoryCase memory_cases[] = {
    {"not_within_3", Verdict::fails_within(3), false, Verdict::fails_within(3), false},
    {"solved_in_2", Verdict::solved_in(2), false, NOT_IN_1, false},
    {"solved_in_2_keys_wanted", Verdict::solved_in(2), true, NOT_IN_1, false},
    {"solved_in_1", IN_1, false, IN_1, false},
    {"solved_in_1_keys_wanted", IN_1, true, IN_1, true},
    {"nothing_known", Verdict(), false, IN_1, true},
};

class MemoryTable : public Do1MemoryTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryTable, StoredResultsAnswerOrSearch) {
    const MemoryCase& c = GetParam();
    load_position(SELFMATE, "selfmate", true);
    AcmNode* n = node_of();
    ASSERT_NE(n, nullptr);
    n->info = memory_byte(c.stored);
    AnaRequest req{&sol, &key, nullptr};
    AcmNode* got = nullptr;
    const uint32_t execs = ts::test_counters().exec;
    EXPECT_EQ(do1selfmate(run.job(), *b, c.with_list ? &req : nullptr, nullptr, nullptr, &got),
              c.result);
    EXPECT_EQ(ts::test_counters().exec != execs, c.searches);
    EXPECT_EQ(got, n);
    EXPECT_EQ(n->refs, 0);  // the solver's own pin is released
    if (c.with_list && c.searches) {
        EXPECT_EQ(list_keys(sol), expected_keys(*b, SELFMATE));
    }
    // A search notes what it proved.
    EXPECT_GE(n->info, memory_byte(c.stored == Verdict() ? IN_1 : c.stored));
}

INSTANTIATE_TEST_SUITE_P(Positions, MemoryTable, ::testing::ValuesIn(memory_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Do1MemoryTest, ProvenResultsAreNoted) {
    struct {
        Goal goal;
        const char* type;
        bool keyed;
        Verdict noted;
    } cases[] = {
        {SELFMATE, "selfmate", true, IN_1},
        {SELFMATE, "selfmate", false, NOT_IN_1},
        {SELFSTALE, "selfstalemate", true, IN_1},
        {SELFSTALE, "selfstalemate", false, NOT_IN_1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.keyed ? " keyed" : " not keyed"));
        acm_table_make(run.memory, 4001);
        load_position(c.goal, c.type, c.keyed);
        const Verdict r = solve(run.job(), *b, c.goal, nullptr);
        AcmNode* n = node_of();
        ASSERT_NE(n, nullptr);
        // A position already mated or stalemated notes that, or never.
        EXPECT_EQ(acm_verdict(*n), r == GOAL_NOW || r == NEVER_WON ? r : c.noted);
        EXPECT_EQ(n->refs, 0);
        // Asked again, the memory answers without a move.
        const uint32_t execs = ts::test_counters().exec;
        EXPECT_EQ(solve(run.job(), *b, c.goal, nullptr), r);
        if (r == NOT_IN_1 || r == IN_1) {
            EXPECT_EQ(ts::test_counters().exec, execs);
        }
    }
}

}  // namespace
