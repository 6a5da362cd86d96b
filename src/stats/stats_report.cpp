/*
 * Turns the counters of a finished job into text on standard output and sets them back to zero.
 * Each block function takes its own part of the SearchContext, prints it when the print flag and
 * opt.stats allow, and then overwrites it in either case, so no count runs on into the next job.
 * Tables without counts are left out, and the columns come from stats_num and stats_num0. Blocks A
 * and E share ctx.stats: A saves the heuristic counters around its reset, so E can print them
 * afterwards and is the one that clears them.
 */
#include "stats/stats_report.h"

#include <cstdio>
#include <cstring>

#include "board/move_counters.h"
#include "board/names.h"
#include "ground/options.h"
#include "search/search_context.h"
#include "search/search_stats.h"

// The lead comes from printing an empty string in a field of that width, so 0 adds nothing. Width
// is a minimum: a value with more digits prints in full and pushes the rest of the line right. A
// null suffix is replaced because %s needs a valid string.
void stats_num(int lead, int width, uint64_t value, const char* suffix) {
    std::printf("%*s%*llu%s", lead, "", width, (unsigned long long)value, suffix ? suffix : "");
}

void stats_num0(int lead, int width, char fill, uint64_t value) {
    // The fill character is right-aligned in the same width as a number, so columns stay in line:
    // width 7 with '-' gives six blanks and the dash.
    if (value == 0)
        std::printf("%*s%*c", lead, "", width, fill);
    else
        std::printf("%*s%*llu", lead, "", width, (unsigned long long)value);
}

namespace {

constexpr int MVX_DEPTHS = 30;     // rows of the executed-moves table
constexpr int SNOOP_TOP = 62;      // highest sub-depth row of the snoop table
constexpr int PIECE_COUNTS = 17;   // 0..16 pieces of a side
constexpr int M2_ESC_VALUES = 39;  // escape values 0..38
constexpr int M2_LENGTHS = 65;     // coverage lists of 0..64 masks
constexpr int MDB_DEPTHS = 64;
constexpr int CHECKERS = 3;  // calls with 0, 1 or 2 checkers
constexpr int FIGURES = 6;
constexpr int PIECE_INDICES = 32;  // colour x 16 + slot

// A zero base gives 0 instead of a division by zero, so callers can print a share without a test
// of their own; pct(1, 4) is 25.
double pct(double a, double b) { return b == 0 ? 0.0 : 100.0 * a / b; }
double ratio(double a, double b) { return b == 0 ? 0.0 : a / b; }

char side_letter(int side) { return colour_letter(side, false); }

// ---------------------------------------------------------------------------
// Block A: the search.
// ---------------------------------------------------------------------------

// Attacker moves, defender moves, skipped moves and skipped depths per
// depth, with the branching factors against the depth above.
void print_mvx_rows(const SearchStats& s) {
    uint64_t above = 1;  // defender moves of the row before; 1 after none
    bool first = true;
    for (int n = MVX_DEPTHS; n >= 1; --n) {
        // Each depth owns two neighbouring entries: for n = 3 the attacker's moves are in mvx[7]
        // and the defender's in mvx[6].
        const uint64_t d = s.mvx[2 * n + 1], e = s.mvx[2 * n];
        const uint64_t f = s.mvskip[n], g = s.lvskip[n];
        if ((d | e | f | g) == 0) {
            // An empty row breaks the chain of factors, so the next row with moves is measured
            // against 1, as at the start.
            above = 1;
            continue;
        }
        std::printf("mvx %2d:", n);
        stats_num(1, 9, d);
        stats_num(1, 9, e);
        std::printf("  [");
        // The first factor is attacker moves per defender move of the row above, the second
        // defender moves per attacker move of this row. With 30 and 600 moves in the first row and
        // 15000 attacker moves in the next, they are 30.000 and 20.000, then 25.000. A missing
        // factor leaves six blanks to hold the column.
        if (above != 0 && d != 0)
            std::printf("%6.3f", ratio(d, above));
        else
            std::printf("%6s", "");
        std::printf(" ");
        if (d != 0 && e != 0)
            std::printf("%6.3f", ratio(e, d));
        else
            std::printf("%6s", "");
        std::printf("]");
        // The column titles take the place of the numbers in the first row printed, and only if
        // nothing was skipped there; a first row at depth 1 prints its dash instead.
        if (f == 0 && g == 0 && first && n > 1) {
            std::printf("%7s %7s", "mvskip", "lvskip");
        } else {
            stats_num0(0, 7, '-', f);
            if (g != 0) stats_num0(1, 7, '-', g);
        }
        std::printf("\n");
        first = false;
        above = e != 0 ? e : 1;
    }
}

void print_mate2(const SearchStats& s) {
    if (s.mate2_entries == 0) return;
    std::printf("mate2:");
    stats_num(1, 8, s.mate2_entries, ",");
    stats_num(1, 8, s.mate2_cand, " cand");
    // Candidates per entry, then moves as a share of the candidates: 200 entries, 500 candidates
    // and 100 moves give [ 2.5] and [20.0%].
    std::printf(" [%4.1f],", ratio(s.mate2_cand, s.mate2_entries));
    stats_num(1, 8, s.mate2_mvx, " mvx");
    std::printf(" [%4.1f%%]\n", pct(s.mate2_mvx, s.mate2_cand));
}

void print_anti(const SearchStats& s) {
    if (s.anti_calls == 0) return;
    std::printf("anti: %lu", (unsigned long)s.anti_calls);
    // All three shares are taken against the calls, not against the figure before them, and they
    // are left out together while no list was made.
    if (s.anti_lists != 0) {
        std::printf(", lists %lu [%4.2f%%]", (unsigned long)s.anti_lists,
                    pct(s.anti_lists, s.anti_calls));
        std::printf(", moves %lu [%4.2f%%]", (unsigned long)s.anti_moves,
                    pct(s.anti_moves, s.anti_calls));
        std::printf(", succ %lu [%4.2f%%]", (unsigned long)s.anti_succ,
                    pct(s.anti_succ, s.anti_calls));
    }
    std::printf("\n");
}

void print_snoop_row(uint64_t lists, uint64_t steps, uint64_t lsum, uint64_t lists_ok,
                     uint64_t steps_ok, uint64_t lsum_ok) {
    stats_num(1, 9, lists);
    stats_num(1, 10, steps);
    stats_num(1, 10, lsum);
    stats_num(1, 9, lists_ok);
    stats_num(1, 10, steps_ok);
    stats_num(1, 10, lsum_ok);
    std::printf("\n");
}

void print_snoop(const SearchStats& s) {
    uint64_t tot[6] = {};
    for (int i = 0; i < STAT_DEPTHS; ++i) {
        tot[0] += s.snoop_lists[i];
        tot[1] += s.snoop_steps[i];
        tot[2] += s.snoop_lsum[i];
        tot[3] += s.snoop_lists_ok[i];
        tot[4] += s.snoop_steps_ok[i];
        tot[5] += s.snoop_lsum_ok[i];
    }
    if (tot[0] == 0) return;
    std::printf("%6s %9s %10s %10s %9s %10s %10s\n", "subdep", "lists", "steps", "lsum", "lists+",
                "steps+", "lsum+");
    for (int i = SNOOP_TOP; i >= 1; --i) {
        if (s.snoop_lists[i] == 0) continue;
        std::printf("%6d", i);
        print_snoop_row(s.snoop_lists[i], s.snoop_steps[i], s.snoop_lsum[i], s.snoop_lists_ok[i],
                        s.snoop_steps_ok[i], s.snoop_lsum_ok[i]);
    }
    std::printf("%6s", "tot");
    print_snoop_row(tot[0], tot[1], tot[2], tot[3], tot[4], tot[5]);
}

// One-move solver outcomes: [0] failures, [1] successes.
void print_outcome(const char* name, const uint64_t (&o)[2]) {
    if (o[0] == 0 && o[1] == 0) return;
    const uint64_t all = o[0] + o[1];
    std::printf("%s:", name);
    stats_num(1, 10, all, ",");
    stats_num(1, 10, o[1], " succ");
    std::printf(" [%5.1f%%]\n", pct(o[1], all));
}

void print_sm1tst(const Sm1Filter& sm1tst) {
    if (sm1tst.tests == 0) return;
    std::printf("sm1tst:");
    stats_num(1, 9, sm1tst.tests, ",");
    stats_num(1, 9, sm1tst.esc, " esc,");
    stats_num(1, 9, sm1tst.succ, " succ");
    std::printf(" (%.1f%%)\n", pct(sm1tst.succ, sm1tst.tests));
}

void print_piece_counts(const SearchStats& s) {
    for (int p = 0; p < PIECE_COUNTS; ++p) {
        // One row per number of pieces, with side 0 in the left column and side 1 in the right; a
        // number seen for just one side puts a dash in the other column.
        if (s.piece_dist[0][p] == 0 && s.piece_dist[1][p] == 0) continue;
        std::printf("%2d pieces:", p);
        stats_num0(0, 11, '-', s.piece_dist[0][p]);
        stats_num0(1, 11, '-', s.piece_dist[1][p]);
        std::printf("\n");
    }
}

// Sizes of the full attacker lists and of the mate-candidate lists.
void print_list_sizes(const SearchStats& s) {
    // nf and nc count the full and the candidate lists; sf and sc weight each count with its list
    // size i, which makes the sum of all list lengths.
    double nf = 0, nc = 0, sf = 0, sc = 0;
    for (int i = 0; i < STAT_LISTS; ++i) {
        nf += s.full_list[i];
        nc += s.cand_list[i];
        sf += double(i) * s.full_list[i];
        sc += double(i) * s.cand_list[i];
    }
    if (nf == 0 && nc == 0) return;
    for (int i = 0; i < STAT_LISTS; ++i) {
        const uint64_t f = s.full_list[i], c = s.cand_list[i];
        if (f == 0 && c == 0) continue;
        std::printf("attl%3d:", i);
        stats_num0(0, 11, '-', f);
        if (f != 0)
            std::printf(" [%5.1f]", pct(f, nf));
        else
            std::printf("%8s", "");
        stats_num0(1, 11, '-', c);
        if (c != 0)
            std::printf(" [%5.1f]\n", pct(c, nc));
        else
            std::printf("\n");
    }
    // Mean list length: three lists of 2 moves and one of 6 give (6 + 6) / 4 = 3.00. A kind
    // without lists shows 0.00.
    std::printf("attlavg: %10.2f %19.2f\n", ratio(sf, nf), ratio(sc, nc));
}

void print_m2_escapes(const SearchStats& s) {
    if (s.m2_fail_prom | s.m2_fail_castle | s.m2_fail_noesc)
        std::printf("m2 fail: %7lu prom, %7lu castle, %7lu noesc\n", (unsigned long)s.m2_fail_prom,
                    (unsigned long)s.m2_fail_castle, (unsigned long)s.m2_fail_noesc);
    double n = 0, sum = 0;
    for (int i = 0; i < M2_ESC_VALUES; ++i) {
        n += s.m2_esc_hist[i];
        sum += double(i) * s.m2_esc_hist[i];
    }
    if (n == 0) return;
    // The histogram index counts in quarters, hence the division by 4: one entry at 4 and one at 8
    // give 12 / 2 / 4 = 1.50.
    std::printf("m2e: avg %4.2f, cnt = %lu\n", sum / n / 4, (unsigned long)n);
    // Each row gathers four neighbouring values under their whole part, with the quarters as
    // columns: value 10 goes to row 2, third column.
    for (int g = 0; g < M2_ESC_VALUES; g += 4) {
        uint64_t v[4];
        uint64_t group = 0;
        for (int k = 0; k < 4; ++k) {
            // The last group starts at 36 and its fourth value would be 39, one past the 39 values
            // read here, so it counts as zero.
            v[k] = g + k < M2_ESC_VALUES ? s.m2_esc_hist[g + k] : 0;
            group += v[k];
        }
        if (group == 0) continue;
        std::printf("%2d+ %8lu %5.1f%%:", g / 4, (unsigned long)group, pct(group, n));
        for (int k = 0; k < 4; ++k) stats_num0(1, k == 0 ? 8 : 7, '-', v[k]);
        std::printf("  =");
        for (int k = 0; k < 4; ++k) {
            // These shares are of all n entries, not of the group, so the four add up to the
            // group's percentage.
            if (v[k] == 0)
                std::printf("%5s", "- ");
            else
                std::printf("%5.1f", pct(v[k], n));
        }
        std::printf("\n");
    }
}

void print_m2_outcomes(const SearchStats& s) {
    const uint64_t* o = s.m2_outcome;
    double t = 0;
    for (int i = 0; i < M2C_COUNT; ++i) t += o[i];
    if (t == 0) return;
    std::printf("m2c:");
    stats_num(1, 7, o[M2C_DUNNO], " dunno,");
    // The blanks inside the suffixes line up the three m2c lines: each of the first three columns
    // takes 15 characters, here 1 + 7 + 7.
    stats_num(1, 7, o[M2C_EP], " ep,   ");
    stats_num(0, 8, o[M2C_ILLF], " illf, ");
    stats_num(0, 9, o[M2C_ILLT], " illt");
    std::printf(" [%4.1f%%]\n", pct(o[M2C_ILLT], t));
    std::printf("m2c:");
    stats_num(1, 7, o[M2C_FROM], " from, ");
    stats_num(0, 8, o[M2C_BEAT], " beat, ");
    stats_num(0, 8, o[M2C_MOVE], " move, ");
    stats_num(0, 9, o[M2C_FRST], " frst\n");
    std::printf("m2c:");
    stats_num(1, 7, o[M2C_OTHR], " othr, ");
    stats_num(0, 8, o[M2C_THRU], " thru, ");
    stats_num(0, 8, o[M2C_REST], " rest, ");
    stats_num(0, 9, o[M2C_SUCC], " succ");
    std::printf(" [%4.1f%%]\n", pct(o[M2C_SUCC], t));
}

void print_m2_lengths(const SearchStats& s) {
    double all = 0;
    // Both columns share one base, so all percentages of the table together make 100: a table with
    // just 30 in the first and 10 in the second column shows 75.0% and 25.0%.
    for (int l = 0; l < M2_LENGTHS; ++l) all += double(s.m2_len[0][l]) + s.m2_len[1][l];
    for (int l = 0; l < M2_LENGTHS; ++l) {
        const uint64_t t = s.m2_len[0][l], m = s.m2_len[1][l];
        if (t == 0 && m == 0) continue;
        std::printf("m2ll %2d t/m:", l);
        stats_num0(1, 9, '-', t);
        stats_num0(1, 9, '-', m);
        std::printf(" [%5.1f%% %5.1f%%]\n", pct(t, all), pct(m, all));
    }
}

void print_mdb(const SearchStats& s) {
    if (s.mdb_calls == 0) return;
    std::printf("mdb:");
    stats_num(1, 9, s.mdb_calls, " calls,");
    stats_num(1, 9, s.mdb_done, " done");
    std::printf(" [%5.1f%%]\n", pct(s.mdb_done, s.mdb_calls));
    for (int i = 0; i < MDB_DEPTHS; ++i) {
        if (s.mdb_in[i] == 0 && s.mdb_out[i] == 0) continue;
        std::printf("mdb in/out %2d:", i);
        stats_num0(0, 10, '-', s.mdb_out[i]);
        stats_num0(1, 10, '-', s.mdb_in[i]);
        std::printf(" [%6.2f%%]\n", pct(s.mdb_in[i], s.mdb_calls));
    }
}

// The counters of block E live in the same record as those of block A but
// are printed after the memory report, so block A keeps them.
struct HeuristicCounters {
    uint64_t fac_calls, fac_scans, fac_checks, fac_succ;
    uint64_t fact_calls, fact_cand, fact_succ;
    uint64_t fackm_calls, fackm_inchk, fackm_scans, fackm_dirs, fackm_used;
    uint64_t naked_calls, naked_indir, naked_succ;
    uint64_t smtfac_calls, smtfac_succ;
};

HeuristicCounters heuristic_counters(const SearchStats& s) {
    // The initialisation goes by position, and all fields have the same type, so the compiler
    // cannot notice a swap: a new counter needs the same place in the struct and here, and a line
    // in set_heuristic_counters.
    return {s.fac_calls,   s.fac_scans,   s.fac_checks,  s.fac_succ,     s.fact_calls, s.fact_cand,
            s.fact_succ,   s.fackm_calls, s.fackm_inchk, s.fackm_scans,  s.fackm_dirs, s.fackm_used,
            s.naked_calls, s.naked_indir, s.naked_succ,  s.smtfac_calls, s.smtfac_succ};
}

void set_heuristic_counters(SearchStats& s, const HeuristicCounters& h) {
    // Writes just the heuristic fields and leaves the rest of s alone. stats_search_block uses it
    // to put saved counts back, and stats_heuristic_block passes a zero record to clear them; a
    // counter left out here would be lost when block A resets the record.
    s.fac_calls = h.fac_calls;
    s.fac_scans = h.fac_scans;
    s.fac_checks = h.fac_checks;
    s.fac_succ = h.fac_succ;
    s.fact_calls = h.fact_calls;
    s.fact_cand = h.fact_cand;
    s.fact_succ = h.fact_succ;
    s.fackm_calls = h.fackm_calls;
    s.fackm_inchk = h.fackm_inchk;
    s.fackm_scans = h.fackm_scans;
    s.fackm_dirs = h.fackm_dirs;
    s.fackm_used = h.fackm_used;
    s.naked_calls = h.naked_calls;
    s.naked_indir = h.naked_indir;
    s.naked_succ = h.naked_succ;
    s.smtfac_calls = h.smtfac_calls;
    s.smtfac_succ = h.smtfac_succ;
}

// ---------------------------------------------------------------------------
// Block B: generator calls and, at level 2, the per-move tables.
// ---------------------------------------------------------------------------

constexpr const char* checker_names[CHECKERS] = {"none", "one", "double"};

// Label, then six values with their figure letters.
void print_fig_row(const uint32_t (&v)[FIGURES]) {
    for (int g = 0; g < FIGURES; ++g) {
        stats_num(0, 10, v[g]);
        std::printf(" %c", piece_letter(g));
    }
    std::printf("\n");
}

bool any(const uint32_t (&v)[FIGURES]) {
    for (uint32_t x : v)
        if (x) return true;
    return false;
}

// Moves per present piece, or "-" where no piece of the figure was present.
void print_per_piece_row(const uint32_t (&moves)[FIGURES], const uint32_t (&pieces)[FIGURES]) {
    for (int g = 0; g < FIGURES; ++g) {
        // With pieces present, moves are divided by pieces: 12 moves over 4 pieces print 3.00. The
        // test also keeps the division away from zero.
        if (pieces[g] == 0)
            std::printf("%10s %c", "-", piece_letter(g));
        else
            std::printf("%10.2f %c", double(moves[g]) / pieces[g], piece_letter(g));
    }
    std::printf("\n");
}

void print_generator(const char* name, const MoveGenStats& s) {
    for (int side = 0; side < 2; ++side) {
        uint32_t calls = 0;
        for (int k = 0; k < CHECKERS; ++k) calls += s.calls[k][side];
        if (calls == 0) continue;
        std::printf("%2s", name);
        stats_num(1, 9, calls);
        std::printf(" %c; inchk:", side_letter(side));
        for (int k = 0; k < CHECKERS; ++k) {
            stats_num(1, 9, s.calls[k][side]);
            std::printf(" %s", checker_names[k]);
        }
        std::printf("\n");
    }
    if (opt.stats < 2) return;

    if (any(s.moves_by_fig)) {
        std::printf("%2.2s   :", name);
        print_fig_row(s.moves_by_fig);
    }
    // Pieces present per side, checkers and figure, summed over the indices.
    uint32_t pieces[2][CHECKERS][FIGURES] = {};
    // Dividing the index by 16 drops the slot and leaves the colour: index 21 is slot 5 of side 1.
    for (int k = 0; k < CHECKERS; ++k)
        for (int i = 0; i < PIECE_INDICES; ++i)
            for (int g = 0; g < FIGURES; ++g) pieces[i / 16][k][g] += s.pieces_by_idx[k][i][g];

    // Separate passes keep rows of one kind together: first the moves, then the pieces marked p,
    // then the moves per piece marked m.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < CHECKERS; ++k) {
            if (!any(s.moves_by_side[k][side])) continue;
            std::printf("%2.2s %d%c:", name, k, side_letter(side));
            print_fig_row(s.moves_by_side[k][side]);
        }
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < CHECKERS; ++k) {
            if (!any(pieces[side][k])) continue;
            std::printf("%2.2s %d%c p", name, k, side_letter(side));
            print_fig_row(pieces[side][k]);
        }
    for (int side = 0; side < 2; ++side) {
        uint32_t all_moves[FIGURES] = {}, all_pieces[FIGURES] = {};
        for (int k = 0; k < CHECKERS; ++k) {
            // The sums are taken before the row may be skipped, so pieces that had no moves still
            // count in the side's average: 20 moves over 4 pieces without a checker and none over
            // 2 pieces with one checker give 20 / 6 = 3.33.
            for (int g = 0; g < FIGURES; ++g) {
                all_moves[g] += s.moves_by_side[k][side][g];
                all_pieces[g] += pieces[side][k][g];
            }
            // A row of ratios is all zeros exactly when no move was made.
            if (!any(s.moves_by_side[k][side])) continue;
            std::printf("%2.2s %d%c m", name, k, side_letter(side));
            print_per_piece_row(s.moves_by_side[k][side], pieces[side][k]);
        }
        if (!any(all_moves)) continue;
        std::printf("%2.2s  %c m", name, side_letter(side));
        print_per_piece_row(all_moves, all_pieces);
    }
}

}  // namespace

void stats_search_block(SearchContext& ctx, bool print) {
    SearchStats& s = ctx.stats;
    if (print && opt.stats >= 1) {
        print_mvx_rows(s);
        if (s.help_screened)
            std::printf("help screen: %llu moves not played\n",
                        (unsigned long long)s.help_screened);
        if (s.help_bound_tests)
            std::printf("help bound: %llu of %llu positions out of reach\n",
                        (unsigned long long)s.help_bound_cuts,
                        (unsigned long long)s.help_bound_tests);
        if (s.help_target_nodes)
            std::printf(
                "help targets: %llu of %llu positions without one alive, %llu moves not played\n",
                (unsigned long long)s.help_target_cuts, (unsigned long long)s.help_target_nodes,
                (unsigned long long)s.help_target_skips);
        print_mate2(s);
        print_anti(s);
        print_snoop(s);
        print_outcome("m1", s.m1_outcome);
        print_outcome("p1", s.p1_outcome);
        print_outcome("sm1", s.sm1_outcome);
        print_outcome("sp1", s.sp1_outcome);
        print_sm1tst(s.sm1tst);
        print_piece_counts(s);
        if (opt.stats >= 2) print_list_sizes(s);
        print_m2_escapes(s);
        print_m2_outcomes(s);
        print_m2_lengths(s);
        print_mdb(s);
    }
    // The copy has to be taken before the reset and written back after it; in another order block
    // E would find zeros. This part lies outside the print test, so a job that prints nothing
    // still lets the next one count from zero.
    const HeuristicCounters kept = heuristic_counters(s);
    s = SearchStats{};
    set_heuristic_counters(s, kept);
}

void stats_generator_block(SearchContext& ctx, bool print) {
    if (print && opt.stats >= 1) {
        print_generator("mg", ctx.moves.mg);
        print_generator("mG", ctx.moves.mgl);
    }
    ctx.moves.mg = MoveGenStats{};
    ctx.moves.mgl = MoveGenStats{};
}

void stats_mate_gen_block(SearchContext& ctx, bool print) {
    if (print && opt.stats >= 1) {
        const Move1genStats& s = ctx.moves.m1g;
        for (int side = 0; side < 2; ++side) {
            if (s.calls[side] == 0) continue;
            std::printf("m1g%c", side_letter(side));
            stats_num(1, 8, s.calls[side]);
            std::printf(", empty");
            stats_num(1, 0, s.empty[side]);
            std::printf(", expl");
            stats_num(1, 0, s.expl_pieces[side], "/");
            stats_num(0, 0, s.expl_moves[side]);
            std::printf(", impl");
            stats_num(1, 0, s.impl_pieces[side], "/");
            stats_num(0, 0, s.impl_moves[side]);
            std::printf("\n");
        }
    }
    ctx.moves.m1g = Move1genStats{};
}

void stats_executed_block(SearchContext& ctx, bool print) {
    if (print && opt.stats >= 2) {
        const MoveCounts& c = ctx.moves.made;
        // Four indices share a line, and the bitwise or of their counts drops a line with none: if
        // only index 5 has moves, the line for 4 to 7 prints with zeros for the other three. The
        // last group starts at 28 and ends at 31.
        for (int i0 = 0; i0 < PIECE_INDICES; i0 += 4) {
            if ((c.by_idx[i0] | c.by_idx[i0 + 1] | c.by_idx[i0 + 2] | c.by_idx[i0 + 3]) == 0)
                continue;
            std::printf("mvx idx:");
            for (int i = i0; i < i0 + 4; ++i) {
                stats_num(1, 9, c.by_idx[i]);
                std::printf("/%02d", i);
            }
            std::printf("\n");
        }
        for (int side = 0; side < 2; ++side) {
            if (!any(c.by_fig[side])) continue;
            std::printf("mvx %c:", side_letter(side));
            for (int g = 0; g < FIGURES; ++g) {
                stats_num(1, 9, c.by_fig[side][g]);
                std::printf(" %c", piece_letter(g));
            }
            std::printf("\n");
        }
    }
    ctx.moves.made = MoveCounts{};
}

void stats_heuristic_block(SearchContext& ctx, bool print) {
    SearchStats& s = ctx.stats;
    if (print && opt.stats >= 1) {
        if (s.fac_calls != 0) {
            std::printf("fac  :");
            stats_num(1, 9, s.fac_calls, " calls,");
            stats_num(1, 0, s.fac_scans, " scans,");
            stats_num(1, 0, s.fac_checks, " ck,");
            stats_num(1, 0, s.fac_succ, " success");
            std::printf(" (%.1f%%)\n", pct(s.fac_succ, s.fac_calls));
        }
        if (s.fact_calls != 0) {
            std::printf("fact :");
            stats_num(1, 9, s.fact_calls, " calls,");
            stats_num(1, 0, s.fact_cand, " candidates,");
            stats_num(1, 0, s.fact_succ, " success");
            std::printf(" (%.1f%%)\n", pct(s.fact_succ, s.fact_calls));
        }
        if (s.fackm_calls != 0) {
            std::printf("fackm:");
            stats_num(1, 9, s.fackm_calls, " calls,");
            stats_num(1, 0, s.fackm_inchk, " inchk,");
            stats_num(1, 0, s.fackm_scans, " scans,");
            stats_num(1, 0, s.fackm_dirs, " dirs\n");
            // The suffix before ended the line; a lead of 7 stands in for the label and its blank,
            // which puts this number under the call count.
            stats_num(7, 9, s.fackm_used, " used");
            std::printf(" [%.2f]\n", ratio(s.fackm_used, s.fackm_calls));
        }
        if (s.naked_calls != 0) {
            std::printf("naked:");
            stats_num(1, 9, s.naked_calls, " calls,");
            stats_num(1, 0, s.naked_indir, " indir,");
            stats_num(1, 0, s.naked_succ, " success");
            std::printf(" (%.1f%%)\n", pct(s.naked_succ, s.naked_calls));
        }
        if (s.smtfac_calls != 0) {
            std::printf("smtfac:");
            // This label is one character longer than the others, so the lead drops to 0 and the
            // call column stays in line.
            stats_num(0, 9, s.smtfac_calls, " calls,");
            stats_num(1, 0, s.smtfac_succ, " success");
            std::printf(" (%.1f%%)\n", pct(s.smtfac_succ, s.smtfac_calls));
        }
    }
    set_heuristic_counters(s, HeuristicCounters{});
}

void stats_report(SearchContext& ctx, bool print) {
    // Block A goes first: its reset leaves the heuristic counters for the last call, which prints
    // and clears them. A caller that needs other output between the blocks has to call them
    // singly.
    stats_search_block(ctx, print);
    stats_generator_block(ctx, print);
    stats_mate_gen_block(ctx, print);
    stats_executed_block(ctx, print);
    stats_heuristic_block(ctx, print);
}
