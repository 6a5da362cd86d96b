// Generated help jobs and the comparison of help play with and without its
// goal-directed pruning: verdict, length and the complete solution tree as
// the report prints them under -L.
//
// The positions are random or neighbours of corpus help problems (where
// solutions are dense).  The random ones give both sides castling rights now
// and then, a pawn that has just stepped two with an opposing pawn beside
// it, and pawns one step from promotion on both sides; either side moves
// first.
#pragma once
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "board_setup.h"
#include "capture.h"
#include "corpus.h"
#include "frame/acm_decision.h"
#include "frame/driver.h"
#include "frame/job_run.h"
#include "ground/options.h"
#include "input/job.h"
#include "m2_positions.h"
#include "placement.h"
#include "search/do_help.h"
#include "search_setup.h"

namespace hp {

struct HelpJob {
    std::string fen;
    int jobtype;
    int depth;  // moves
};

// A random legal position for help play with `pieces` pieces in all.
inline std::string random_help_fen(std::mt19937& rng, int pieces) {
    char sq[64] = {};
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    auto letter = [](int colour, char l) { return colour == C_WHITE ? char(l - 32) : l; };
    auto rank_of = [](int colour, int r) { return colour == C_WHITE ? r : 7 - r; };
    auto free_sq = [&](bool pawn) {
        for (;;) {
            const int s = rnd(64);
            if (!sq[s] && (!pawn || (s >= 8 && s < 56))) return s;
        }
    };
    const int mover = rnd(2);
    std::string castle;
    int kings[2];
    for (int c = 0; c < 2; ++c) {
        const int home = 4 + 8 * rank_of(c, 0);
        if (rnd(3) == 0 && !sq[home]) {
            kings[c] = home;
            if (rnd(2)) {
                sq[home + 3] = letter(c, 'r');
                castle += letter(c, 'k');
            }
            if (rnd(2)) {
                sq[home - 4] = letter(c, 'r');
                castle += letter(c, 'q');
            }
        } else {
            for (;;) {
                kings[c] = free_sq(false);
                if (c == 0) break;
                if (std::abs(kings[1] % 8 - kings[0] % 8) > 1 ||
                    std::abs(kings[1] / 8 - kings[0] / 8) > 1)
                    break;
            }
        }
        sq[kings[c]] = letter(c, 'k');
    }
    if (std::abs(kings[1] % 8 - kings[0] % 8) <= 1 && std::abs(kings[1] / 8 - kings[0] / 8) <= 1)
        return "";
    // The side not to move has just stepped a pawn two; the mover has a pawn
    // beside it.
    std::string ep = "-";
    if (rnd(5) == 0) {
        const int last = mover ^ 1;
        const int file = rnd(8);
        const int s = file + 8 * rank_of(last, 3);
        const int behind = file + 8 * rank_of(last, 2), start = file + 8 * rank_of(last, 1);
        const int side = file + (rnd(2) ? 1 : -1);
        if (!sq[s] && !sq[behind] && !sq[start] && side >= 0 && side < 8 &&
            !sq[side + 8 * rank_of(last, 3)]) {
            sq[s] = letter(last, 'p');
            sq[side + 8 * rank_of(last, 3)] = letter(mover, 'p');
            ep = std::string(1, char('a' + file)) + char('1' + rank_of(last, 2));
            sq[behind] = sq[start] = '.';  // kept empty
        }
    }
    // Pawns one step from promotion, for either side.
    for (int c = 0; c < 2; ++c)
        if (rnd(3) == 0) {
            const int s = rnd(8) + 8 * rank_of(c, 6);
            if (!sq[s]) sq[s] = letter(c, 'p');
        }
    int placed = 0;
    for (char c : sq) placed += c != 0 && c != '.';
    static const char figs[] = "qrbnnpppp";
    while (placed < pieces) {
        const int colour = rnd(2);
        const char l = figs[rnd(int(sizeof figs - 1))];
        sq[free_sq(l == 'p')] = letter(colour, l);
        ++placed;
    }
    for (char& c : sq)
        if (c == '.') c = 0;
    return ts::placement_text(sq) + (mover == C_WHITE ? " w " : " b ") +
           (castle.empty() ? "-" : castle) + " " + ep;
}

// The depths of the generated jobs: mostly 2 and 3 moves, fewer of 4 and
// 5 with little material, so that the plain search stays quick.
inline HelpJob pick_job(std::mt19937& rng, const std::vector<ts::Problem>& corpus, Board& b) {
    for (;;) {
        HelpJob j;
        j.jobtype = rng() % 2 ? JT_HELPMATE : JT_HELPSTALE;
        const int roll = int(rng() % 20);
        j.depth = roll < 10 ? 2 : roll < 16 ? 3 : roll < 19 ? 4 : 5;
        if (!corpus.empty() && rng() % 2 == 0) {
            const ts::Problem& p = corpus[rng() % corpus.size()];
            if (p.depth != 2) continue;  // the deeper ones print trees of thousands of lines
            j.fen = m2t::neighbour_fen(rng, p.fen);
            j.jobtype = p.type == "helpmate" ? JT_HELPMATE : JT_HELPSTALE;
            j.depth = 2;
        } else {
            const int most = j.depth == 5 ? 4 : j.depth == 4 ? 5 : j.depth == 3 ? 7 : 10;
            j.fen = random_help_fen(rng, 4 + int(rng() % unsigned(most - 3)));
        }
        if (!j.fen.empty() && m2t::load(b, j.fen)) return j;
    }
}

// The plain help search (no goal-directed pruning, no memory) of `plies`
// plies from the board: does it reach the goal?
inline bool plain_help_solves(Board& b, int plies, int jobtype) {
    job_set_type(jobtype);
    test_acm_flags = 0;
    SearchContext& ctx = job_ctx();
    ctx.switches.help_goal = false;
    const bool solved = do_help(ctx, b, plies, nullptr, nullptr).solved();
    ctx.switches.help_goal = true;
    return solved;
}

struct HelpRun {
    std::string text;  // the verdict, keys and the complete solution tree
    bool solved;
};

// One run of the job with an emptied memory, as the program would run it
// under -L.
inline HelpRun run_help(Board& b, const HelpJob& j, bool goal_directed) {
    job_set_type(j.jobtype);
    test_acm_flags = acm_decide(true, j.jobtype, j.depth);
    acm_init_job(test_memory(), test_acm_flags, j.jobtype);
    if (test_acm_flags & ACM_USE) acm_table_clear(test_memory());
    SearchContext& ctx = job_ctx();
    ctx.switches.help_goal = goal_directed;
    const int saved_depth = opt.print_depth;
    opt.print_depth = 63;
    Movelist sol;
    ml_clear(sol);
    JobRun r{j.depth, &sol, nullptr, nullptr, nullptr, Verdict(), 0, ts::test_counters().exec, 0};
    HelpRun out;
    out.text = ts::capture_stdout([&] { analyse_and_report(ctx, b, r, "", true); });
    out.solved = r.result.solved();
    opt.print_depth = saved_depth;
    ctx.switches.help_goal = true;
    return out;
}

struct GateTally {
    long jobs = 0, solved = 0, disagree = 0;
    long by_type[2] = {0, 0};  // helpmate, helpstalemate
    long by_depth[6] = {};     // moves 2..5
    long white_first = 0, castling = 0, en_passant = 0, promotion = 0;
};

// Compares one job with and without the pruning; prints a disagreement
// with its FEN.  The board must hold the job's position.
inline bool compare_job(Board& b, const HelpJob& j, GateTally& t) {
    ++t.jobs;
    ++t.by_type[j.jobtype == JT_HELPMATE ? 0 : 1];
    ++t.by_depth[std::min(j.depth, 5)];
    t.white_first += b.tomove == C_WHITE;
    t.castling += (b.b_castle[0] | b.b_castle[1]) != 0;
    t.en_passant += b.b_ep >= 0;
    t.promotion += (b.b_bau[0][6] | b.b_bau[1][1]) != 0;
    const HelpRun on = run_help(b, j, true);
    const HelpRun off = run_help(b, j, false);
    t.solved += off.solved;
    if (on.text == off.text) return true;
    ++t.disagree;
    std::printf("disagree: %s %s %d\n--- pruned:\n%s--- plain:\n%s", j.fen.c_str(),
                j.jobtype == JT_HELPMATE ? "h#" : "h=", j.depth, on.text.c_str(), off.text.c_str());
    return false;
}

inline void print_tally(const GateTally& t) {
    std::printf(
        "%ld help jobs (%ld helpmates, %ld helpstalemates; in 2/3/4/5 moves: %ld/%ld/%ld/%ld), "
        "%ld solved, %ld disagreements\n",
        t.jobs, t.by_type[0], t.by_type[1], t.by_depth[2], t.by_depth[3], t.by_depth[4],
        t.by_depth[5], t.solved, t.disagree);
    std::printf(
        "(%ld white first, %ld with castling rights, %ld with an e.p. square, %ld with "
        "a pawn before promotion)\n",
        t.white_first, t.castling, t.en_passant, t.promotion);
}

}  // namespace hp
