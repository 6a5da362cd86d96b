// Soundness run of the material bounds and tests: generated endings are
// solved with every bound and test switched off (the judge), then again
// with them on at each depth around the true length.  Verdicts, lengths
// and keys must agree, and no bound may exceed the true length.  Prints
// each disagreement and the counts compared; status 1 on any disagreement.
//
//   kalvo_bench_bounds [naked|a2b|tests|all] [positions per set]
//   kalvo_bench_bounds speed [mates per set]
//   kalvo_bench_bounds direct PIECE mate|stalemate MAX_DEPTH POSITIONS [near]
//   kalvo_bench_bounds fen FEN mate|stalemate|selfmate MAX_DEPTH
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include <vector>

#include "../tests/support/board_attach.h"
#include "../tests/support/corpus.h"
#include "../tests/support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "bench_support.h"
#include "board/position_output.h"
#include "input/job.h"
#include "movegen/move_gen.h"
#include "prune/a2b.h"
#include "prune/naked_king.h"
#include "search/search_stats.h"

namespace {

using Keys = std::set<std::string>;

// Goes through field_file and field_rank because a field number need not be rank * 8 + file. Both
// count from 0, so file 4 and rank 3 give "e4".
std::string square_name(int fld) {
    return std::string{char('a' + field_file(fld)), char('1' + field_rank(fld))};
}

// The four FEN fields without move counters, the form that fen mode takes back as one quoted
// argument. The longest placement, 64 squares and 7 slashes, fits board with its terminator.
std::string fen_of(const Board& b) {
    char board[80], colour[4], castle[8], ep[4];
    fen_fields(b, board, colour, castle, ep);
    return std::string(board) + " " + colour + " " + castle + " " + ep;
}

// The solution's key moves as from-to text, so that two runs can be compared whatever the order of
// their lists; a set also merges duplicates. The board must stand as it did before the key,
// because the moving piece is looked up on its from-square.
Keys keys_of(const Board& b, const Movelist& l) {
    Keys k;
    for (const Move* m = l.ml_first; m; m = m->link) {
        std::string s = square_name(m->m_from) + square_name(m->m_to);
        // A pawn move whose m_fig is another piece is a promotion. The letter keeps e7e8q and
        // e7e8n apart, which would otherwise merge into one key. The index relies on the F_
        // constants running from pawn to king in this order from 0.
        if (b.b_f[m->m_from].f_f == F_PAWN && m->m_fig != F_PAWN) s += "pnbrqk"[m->m_fig];
        k.insert(s);
    }
    return k;
}

// Sets the two bounds (naked_bound, a2b) and the two tests (att_naked, sm_tfac) together. The
// switches live in the shared job context, so a setting lasts until the next call and applies to
// every solve in between.
void all_bounds(bool on) {
    job_ctx().switches.naked_bound = job_ctx().switches.att_naked = job_ctx().switches.sm_tfac =
        job_ctx().switches.a2b = on;
}

// What one analysis yields: the verdict, the keys as comparable text and the seconds spent in the
// dispatch alone.
struct Solved {
    Verdict r;
    Keys keys;
    double secs;
};

// One analysis for the job type last given to job_set_type, with the switches as they stand. The
// table is emptied each time: entries left by a run with other switches could answer for this one,
// and the comparison would no longer test two independent searches.
Solved solve(Board& b, int depth) {
    test_acm_flags = ACM_USE | ACM_TRUST;
    acm_prepare_job(test_memory());
    acm_init_job(test_memory(), test_acm_flags, job.jobtype);
    acm_table_clear(test_memory());
    Movelist sol;
    ml_clear(sol);
    const bench::Timed t = bench::timed_dispatch(b, depth, &sol);
    return {t.result, keys_of(b, sol), t.secs};
}

// Only capital letters of pieces other than the king are known. A king gives F_NONE, so callers
// place kings by naming F_KING themselves.
int fig_of(char l) {
    switch (l) {
        case 'P': return F_PAWN;
        case 'N': return F_KNIGHT;
        case 'B': return F_BISHOP;
        case 'R': return F_ROOK;
        case 'Q': return F_QUEEN;
    }
    return F_NONE;
}

// A random legal position: attacker (to move) with its king and the
// pieces of att, the defender with its king and def.  pawn_rank >= 0 puts
// the attacker's first pawn on that rank counted from its own side.
// near_goal: the attacker's pawns on its 5th to 7th rank and the defending
// king on the attacker's last two ranks, where pawn mates are common.
// king_net: the attacker's king near a corner and the defender's two steps
// away, where selfmates are common.
void random_position(Board& b, std::mt19937& rng, const char* att, const char* def,
                     int pawn_rank = -1, bool near_goal = false, bool king_net = false) {
    // Draws whole positions until one is legal; a rejected one is thrown away completely, not
    // repaired.
    for (;;) {
        ts::keep_history(b);
        board_clear(b);
        // The attacker is White or Black at random, so both colours are exercised. Ranks meant
        // from the attacker's side must pass through own_rank below.
        const int a = int(rng() % 2);
        bool used[64] = {};
        auto take = [&](int fld) { used[field_rank(fld) * 8 + field_file(fld)] = true; };
        // Draws until a square is unused and, for a pawn, off the first and last ranks, then marks
        // it used. A rank of 0 or more keeps only the file of the draw: s = 21 with rank 6 becomes
        // 48 + 5 = 53, which is f7.
        auto free_square = [&](bool pawn, int rank) {
            for (;;) {
                int s = int(rng() % 64);
                if (rank >= 0) s = 8 * rank + s % 8;
                if (used[s] || (pawn && (s < 8 || s >= 56))) continue;
                used[s] = true;
                return field_at(s % 8, s / 8);
            }
        };
        const auto own_rank = [&](int r) { return a == C_WHITE ? r : 7 - r; };
        // Distance in king steps, the larger of the file and rank differences. Kings at distance 1
        // would stand next to each other, which is illegal.
        const auto dist = [](int s, int t) {
            return std::max(std::abs(field_file(s) - field_file(t)),
                            std::abs(field_rank(s) - field_rank(t)));
        };
        int ka, kd;
        if (king_net) {
            const int f = int(rng() % 2), r = int(rng() % 2);
            // f and r are 0 or 1 and each may be mirrored, so the king lands in one of the four 2
            // by 2 corner blocks.
            ka = field_at(rng() % 2 ? f : 7 - f, rng() % 2 ? r : 7 - r);
            do kd = field_at(int(rng() % 8), int(rng() % 8));
            while (dist(ka, kd) != 2);
            // These squares came from field_at and not from free_square, so they must be marked by
            // hand or a piece could be put on top of a king.
            take(ka);
            take(kd);
        } else {
            ka = free_square(false, -1);
            do kd = free_square(false, near_goal ? own_rank(6 + int(rng() % 2)) : -1);
            while (dist(ka, kd) <= 1);
        }
        // Kings go on before the other pieces; the corpus part of run_tests relies on the same
        // order to give them slot 0.
        board_add_piece(b, a, F_KING, ka);
        board_add_piece(b, a ^ 1, F_KING, kd);
        for (const char* p = att; *p; ++p) {
            int rank = -1;
            // Comparing with strchr picks out the first P only; further pawns stay free. Rank 6
            // means the seventh rank for White and, through own_rank, the second for Black.
            if (*p == 'P' && p == std::strchr(att, 'P') && pawn_rank >= 0)
                rank = own_rank(pawn_rank);
            if (*p == 'P' && near_goal) rank = own_rank(4 + int(rng() % 3));
            board_add_piece(b, a, fig_of(*p), free_square(*p == 'P', rank));
        }
        for (const char* p = def; *p; ++p)
            board_add_piece(b, a ^ 1, fig_of(*p), free_square(*p == 'P', -1));
        b.tomove = int8_t(a);
        b.b_ep = -1;
        // The defender is not on move, so a check against it could not have arisen in play. The
        // attacker may stand in check, which is legal.
        if (!in_check(b, a ^ 1)) return;
    }
}

// Counts for one set of positions. A position counts once, but each depth at which it is solved
// again adds one to compared, so compared is usually the larger number.
struct Tally {
    long positions = 0, compared = 0, bad = 0, solved = 0;
    void print(const char* what) const {
        std::printf(
            "%-28s %6ld positions, %7ld position-depths compared, %5ld solved, %ld "
            "disagreements\n",
            what, positions, compared, solved, bad);
    }
};

// Counts every disagreement but prints only the first 20 of each tally, so one broken bound does
// not flood the output while the total stays exact.
void report(Tally& t, const Board& b, const char* what, int depth, const char* msg) {
    ++t.bad;
    if (t.bad <= 20)
        std::printf("DISAGREE %s: %s %s depth %d: %s\n", what, fen_of(b).c_str(),
                    job_type_name(job.jobtype), depth, msg);
}

// The judge at max_depth with everything off, then the bounds on at the
// depths from lo to the true length + 1 (max_depth when unsolved).
void compare_position(Board& b, int jobtype, int lo, int max_depth, Tally& t, const char* what,
                      bool check_naked, bool check_a2b, bool only_tests = false) {
    job_set_type(jobtype);
    all_bounds(false);
    // The reference run. It has to come first, since the length it finds decides which depths are
    // compared below.
    const Solved truth = solve(b, max_depth);
    const bool solved = truth.r.solved();
    const int len = solved ? truth.r.moves() : -1;
    ++t.positions;
    t.solved += solved;
    // Must precede the two bound calls below, as they are handed these switches. With only_tests
    // the bounds stay off and just the two tests come on, so a disagreement points to the tests.
    all_bounds(!only_tests);
    if (only_tests) job_ctx().switches.att_naked = job_ctx().switches.sm_tfac = true;
    char msg[200];
    if (solved && check_naked) {
        const int n = naked_bound(job_ctx().switches, job_ctx().jobtype, b);
        // A bound is a lower limit on the moves needed. Equal to the true length it is still
        // sound; one higher, and a search at the true depth could be cut off and miss the
        // solution.
        if (n > len) {
            std::snprintf(msg, sizeof msg, "naked bound %d above the true length %d", n, len);
            report(t, b, what, len, msg);
        }
    }
    if (solved && check_a2b) {
        const int n = a2b_bound(job_ctx().switches, job_ctx().stats, b, 1, 0);
        if (n > len) {
            std::snprintf(msg, sizeof msg, "a2b bound %d above the true length %d", n, len);
            report(t, b, what, len, msg);
        }
    }
    // With a true length of 5, lo 1 and max_depth 17 the depths are 1 to 6: four that must fail,
    // the exact one, and one deeper that must still report 5. An unsolved position is tried at
    // each depth up to max_depth.
    const int hi = solved ? std::min(len + 1, max_depth) : max_depth;
    for (int d = std::max(lo, 1); d <= hi; ++d) {
        const Solved s = solve(b, d);
        ++t.compared;
        if (solved && d >= len) {
            // Deep enough to solve: the shortest length and the full set of keys must both come
            // back. A bound that loses just one of two keys shows up only through the set.
            if (!s.r.solved() || s.r.moves() != len || s.keys != truth.keys) {
                std::snprintf(msg, sizeof msg, "true length %d (%zu keys), got word %u (%zu keys)",
                              len, truth.keys.size(), s.r.word(), s.keys.size());
                report(t, b, what, d, msg);
            }
        } else if (s.r.solved() || s.r.moves() < d || (solved && s.r.moves() >= len)) {
            std::snprintf(msg, sizeof msg, "true length %d, got word %u", len, s.r.word());
            report(t, b, what, d, msg);
        }
    }
    // Leaves everything on, so the caller's next step does not inherit the judge's switches.
    all_bounds(true);
}

int positions_per_set = 40;

// Lone pieces against a bare king, for mate and stalemate. A rook mates within 16 moves and a
// queen within 10, so depths 17 and 11 leave room for the depth after the longest mate. A single
// knight or bishop cannot mate, so their mate sets test failures only.
bool run_naked() {
    struct Set {
        const char* piece;
        int max_mate, max_stale;
    };
    const Set sets[] = {{"R", 17, 8}, {"Q", 11, 8}, {"N", 8, 8}, {"B", 8, 8}};
    // A fixed seed makes a run repeatable. The generator is shared by all sets, so another count
    // of positions also changes the positions of the later sets.
    std::mt19937 rng(1301);
    Tally all;
    for (const Set& s : sets) {
        for (const int jt : {JT_MATE, JT_STALE}) {
            Tally t;
            for (int i = 0; i < positions_per_set; ++i) {
                static Board b;
                random_position(b, rng, s.piece, "");
                compare_position(b, jt, 1, jt == JT_MATE ? s.max_mate : s.max_stale, t, "naked",
                                 true, false);
            }
            char what[40];
            std::snprintf(what, sizeof what, "K%s v K %s", s.piece, job_type_name(jt));
            t.print(what);
            all.positions += t.positions, all.compared += t.compared, all.bad += t.bad,
                all.solved += t.solved;
        }
    }
    // The pawn on each rank it can stand on.
    for (const int jt : {JT_MATE, JT_STALE}) {
        Tally t;
        // Ranks count from 0, so 1 to 6 are the second to the seventh. With 40 positions per set
        // each rank gets 10; the floor of 4 keeps small runs from skipping ranks.
        for (int rank = 1; rank <= 6; ++rank)
            for (int i = 0; i < std::max(4, positions_per_set / 4); ++i) {
                static Board b;
                random_position(b, rng, "P", "", rank);
                compare_position(b, jt, 1, jt == JT_MATE ? 14 : 10, t, "naked", true, true);
            }
        t.print(jt == JT_MATE ? "KP v K mate" : "KP v K stalemate");
        all.positions += t.positions, all.compared += t.compared, all.bad += t.bad,
            all.solved += t.solved;
    }
    all.print("naked-king bound, all");
    return all.bad == 0;
}

// Sixteen pairings of up to four attacking pawns and up to three defending ones. Each second
// position is drawn near promotion, because purely random pawn endings would seldom hold a mate
// within 6 moves.
bool run_a2b() {
    const char* att[] = {"P", "PP", "PPP", "PPPP"};
    const char* def[] = {"", "P", "PP", "PPP"};
    std::mt19937 rng(1302);
    Tally all;
    for (const char* a : att)
        for (const char* d : def) {
            Tally t;
            for (int i = 0; i < positions_per_set / 2; ++i) {
                static Board b;
                random_position(b, rng, a, d, -1, i % 2 == 1);
                compare_position(b, JT_MATE, 2, 6, t, "a2b", false, true);
            }
            char what[40];
            std::snprintf(what, sizeof what, "K%s v K%s mate", a, d);
            t.print(what);
            all.positions += t.positions, all.compared += t.compared, all.bad += t.bad,
                all.solved += t.solved;
        }
    all.print("a2b bound, all");
    return all.bad == 0;
}

// Runs with only_tests, so the material bounds stay off and the attacker-naked and queen tests are
// judged alone. Comparison starts at depth 2.
bool run_tests() {
    struct Set {
        int jobtype;
        const char* att;
        const char* def;
        int depth;
    };
    const Set sets[] = {
        {JT_MATE, "R", "RB", 3},      {JT_MATE, "Q", "RN", 3},      {JT_MATE, "R", "QP", 3},
        {JT_MATE, "Q", "BB", 3},      {JT_MATE, "R", "NP", 3},      {JT_MATE, "Q", "PP", 3},
        {JT_MATE, "P", "RB", 3},      {JT_SELFMATE, "QR", "Q", 3},  {JT_SELFMATE, "RRB", "Q", 3},
        {JT_SELFMATE, "QN", "Q", 3},  {JT_SELFMATE, "RB", "Q", 3},  {JT_SELFMATE, "QRB", "Q", 2},
        {JT_SELFMATE, "RRN", "Q", 2}, {JT_SELFMATE, "QQR", "Q", 2},
    };
    std::mt19937 rng(1303);
    Tally all;
    for (const Set& s : sets) {
        Tally t;
        for (int i = 0; i < positions_per_set * 2; ++i) {
            static Board b;
            // Half of them with the kings placed where the goal is near.
            const bool near = i % 2 == 1;
            random_position(b, rng, s.att, s.def, -1, near && s.jobtype == JT_MATE,
                            near && s.jobtype == JT_SELFMATE);
            compare_position(b, s.jobtype, 2, s.depth, t, "tests", false, false, true);
        }
        char what[40];
        std::snprintf(what, sizeof what, "K%s v K%s %s", s.att, s.def, job_type_name(s.jobtype));
        t.print(what);
        all.positions += t.positions, all.compared += t.compared, all.bad += t.bad,
            all.solved += t.solved;
    }
    // Selfmate problems with the defender's pieces replaced by one queen on
    // the square of one of them: nets where the queen may be forced to mate.
    {
        std::vector<ts::Problem> problems;
        ts::read_corpus(std::string(KALVO_TEST_DATA) + "/problems.jsonl", {"selfmate"}, problems);
        Tally t;
        for (const ts::Problem& p : problems) {
            static Board b;
            if (!bench::load_fen(b, p.fen.c_str())) continue;
            const int d = b.tomove ^ 1;
            // Slot 0 is the defender's king, so the loop starts at 1. Each other piece in turn
            // gives one position: a defender with three pieces besides the king yields up to
            // three.
            for (int i = 1; i < b.max_piece[d]; ++i) {
                const int q = b.piece[d * 16 + i];
                if (q < 0) continue;
                // The position with only this piece, made a queen.
                char grid[64] = {};
                // Copies both kings, all of the attacker's men and the one chosen piece. Bit 0x20
                // turns the letter into lower case and so carries the colour: Q for White, q for
                // Black.
                for (int j = 0; j < 32; ++j) {
                    const int f = b.piece[j];
                    if (f < 0 || (j / 16 == d && j % 16 != KING_IDX && f != q)) continue;
                    grid[field_rank(f) * 8 + field_file(f)] =
                        "PNBRQK"[f == q ? F_QUEEN : b.b_f[f].f_f] | (j / 16 ? 0x20 : 0);
                }
                static Board c;
                ts::keep_history(c);
                board_clear(c);
                for (const bool kings : {true, false})  // the kings take slot 0
                    for (int s = 0; s < 64; ++s)
                        if (grid[s] && ((grid[s] & ~0x20) == 'K') == kings)
                            board_add_piece(c, (grid[s] & 0x20) ? C_BLACK : C_WHITE,
                                            kings ? F_KING : fig_of(char(grid[s] & ~0x20)),
                                            field_at(s % 8, s / 8));
                c.tomove = b.tomove;
                c.b_ep = -1;
                // A new queen may give no trouble, but removing the other pieces can open a line
                // to the defender's king while the attacker is on move. Such positions are illegal
                // and are left out.
                if (in_check(c, d) || king_field(c, 0) < 0 || king_field(c, 1) < 0) continue;
                compare_position(c, JT_SELFMATE, 2, std::min(p.depth, 3), t, "tests", false, false,
                                 true);
            }
        }
        t.print("corpus selfmates, K+Q defender");
        all.positions += t.positions, all.compared += t.compared, all.bad += t.bad,
            all.solved += t.solved;
    }
    all.print("attacker-naked and queen tests");
    // Agreement says little if the tests did not fire, so their counters are printed beside the
    // result.
    const PruneStats& ps = job_ctx().stats;
    std::printf("attacker-naked fired %llu times (%llu through a pin), queen test %llu times\n",
                (unsigned long long)ps.naked_succ, (unsigned long long)ps.naked_indir,
                (unsigned long long)ps.smtfac_succ);
    return all.bad == 0;
}

// Only the bound against the true length, on many positions: one judge
// run per position.  Prints the positions where the bound is too high.
bool run_direct(const char* piece, int jobtype, int max_depth, bool near_goal) {
    std::mt19937 rng(1304);
    long checked = 0, solved = 0, bad = 0;
    for (int i = 0; i < positions_per_set; ++i) {
        static Board b;
        random_position(b, rng, piece, "", -1, near_goal);
        job_set_type(jobtype);
        all_bounds(false);
        const Solved truth = solve(b, max_depth);
        all_bounds(true);
        ++checked;
        if (!truth.r.solved()) continue;
        ++solved;
        const int n = naked_bound(job_ctx().switches, job_ctx().jobtype, b), len = truth.r.moves();
        // A few proven lengths in the form of the test fixture.
        if (solved <= 4)
            std::printf("fixture: %s;%s;%d\n", fen_of(b).c_str(), job_type_name(jobtype), len);
        if (n > len) {
            ++bad;
            if (bad <= 20)
                std::printf("TOO HIGH: %s %s bound %d, true length %d\n", fen_of(b).c_str(),
                            job_type_name(jobtype), n, len);
        }
    }
    std::printf("K%s v K %s: %ld positions, %ld solved within %d, %ld bounds too high\n", piece,
                job_type_name(jobtype), checked, solved, max_depth, bad);
    return bad == 0;
}

// One position: the judge and the bounds at every depth up to max_depth.
bool run_fen(const char* fen, const char* type, int max_depth) {
    static Board b;
    if (!bench::load_fen(b, fen)) return false;
    Tally t;
    // Any word other than stalemate or selfmate means mate. The type must be set before the bounds
    // are printed, since naked_bound is given it.
    const int jt = std::strcmp(type, "stalemate") == 0  ? JT_STALE
                   : std::strcmp(type, "selfmate") == 0 ? JT_SELFMATE
                                                        : JT_MATE;
    job_set_type(jt);
    std::printf("naked bound %d, a2b bound %d\n",
                naked_bound(job_ctx().switches, job_ctx().jobtype, b),
                a2b_bound(job_ctx().switches, job_ctx().stats, b, 1, 0));
    compare_position(b, jt, 1, max_depth, t, "fen", true, jt == JT_MATE);
    t.print(fen);
    return t.bad == 0;
}

// Time of generated mates at their exact length with and without one
// bound, side by side: want positions whose length lies in lo..hi.
bool run_speed(const char* what, const char* att, const char* def, bool near_goal, int lo, int hi,
               int want, bool* bound) {
    // bound must point at one of the switches that all_bounds sets, because all_bounds(true) is
    // what turns it on again after the run without it.
    std::mt19937 rng(1305);
    job_set_type(JT_MATE);
    double on_secs = 0, off_secs = 0;
    int found = 0, tried = 0;
    bool ok = true;
    // The limit of 50 tries per wanted mate ends the loop when suitable lengths are rare: for 40
    // mates at most 2000 positions are drawn.
    while (found < want && tried < 50 * want) {
        static Board b;
        random_position(b, rng, att, def, -1, near_goal);
        ++tried;
        all_bounds(true);
        // Only finds the length. Its time is not counted; both timed runs then search at exactly
        // that length, each from an empty table.
        const Solved first = solve(b, hi);
        if (!first.r.solved() || first.r.moves() < lo) continue;
        const int len = first.r.moves();
        ++found;
        const Solved on = solve(b, len);
        all_bounds(true);
        *bound = false;
        const Solved off = solve(b, len);
        all_bounds(true);
        on_secs += on.secs;
        off_secs += off.secs;
        if (on.r != off.r || on.keys != off.keys) {
            ok = false;
            std::printf("DISAGREE speed: %s mate in %d: word %u with, %u without\n",
                        fen_of(b).c_str(), len, on.r.word(), off.r.word());
        }
        std::printf("%-40s %2d moves %9.3f s with %9.3f s without\n", fen_of(b).c_str(), len,
                    on.secs, off.secs);
    }
    std::printf(
        "%s: %d mates of %d to %d moves: %.3f s with the bound, %.3f s without, ratio "
        "%.2f\n",
        what, found, lo, hi, on_secs, off_secs, on_secs > 0 ? off_secs / on_secs : 0.0);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "all";
    // Made once before any mode runs, since solve only clears the table.
    acm_table_make(test_memory(), 1000003);
    // These two modes come before the general count, as their second argument is a FEN or a piece
    // and not a number.
    if (!std::strcmp(mode, "fen") && argc > 4)
        return run_fen(argv[2], argv[3], std::atoi(argv[4])) ? 0 : 1;
    if (!std::strcmp(mode, "direct") && argc > 5) {
        positions_per_set = std::atoi(argv[5]);
        const int jt = std::strcmp(argv[3], "stalemate") == 0 ? JT_STALE : JT_MATE;
        return run_direct(argv[2], jt, std::atoi(argv[4]),
                          argc > 6 && !std::strcmp(argv[6], "near"))
                   ? 0
                   : 1;
    }
    if (argc > 2) positions_per_set = std::atoi(argv[2]);
    if (!std::strcmp(mode, "speed")) {
        bool ok = run_speed("KR v K", "R", "", false, 8, 16, positions_per_set,
                            &job_ctx().switches.naked_bound);
        ok &= run_speed("KQ v K", "Q", "", false, 5, 10, positions_per_set / 2,
                        &job_ctx().switches.naked_bound);
        ok &= run_speed("K+pawns v K", "PP", "", true, 4, 8, positions_per_set / 2,
                        &job_ctx().switches.a2b);
        ok &= run_speed("K+pawns v K+pawns", "PPP", "PP", true, 4, 8, positions_per_set / 2,
                        &job_ctx().switches.a2b);
        return ok ? 0 : 1;
    }
    // &= has no short circuit, so each chosen suite runs and prints its totals even after an
    // earlier one has failed.
    bool ok = true;
    const bool all = std::strcmp(mode, "all") == 0;
    if (all || !std::strcmp(mode, "naked")) ok &= run_naked();
    if (all || !std::strcmp(mode, "a2b")) ok &= run_a2b();
    if (all || !std::strcmp(mode, "tests")) ok &= run_tests();
    return ok ? 0 : 1;
}
