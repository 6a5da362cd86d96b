// Counters of the search core, kept in the job's search context, bumped
// where the events happen and printed and cleared by the statistics report
// after each job.
#pragma once
#include <cstdint>

#include "movegen/movelist.h"
#include "prune/prune_state.h"

constexpr int STAT_LISTS = ML_MAX + 1;  // list sizes 0..ML_MAX

// The selfmate-in-1 flight test ("sm1tst" line): attacker moves tested,
// tests that met flight squares, moves discarded.
struct Sm1Filter {
    uint64_t tests;
    uint64_t esc;
    uint64_t succ;
};

// With the counters of the pruning rules (PruneStats), which the rules
// raise themselves.
struct SearchStats : PruneStats {
    uint64_t piece_dist[2][17];      // analyses by pieces present: [0] attacker, [1] defender
    uint64_t cand_list[STAT_LISTS];  // mate-candidate list sizes at depth 1
    uint64_t full_list[STAT_LISTS];  // full attacker list sizes
    uint64_t mvx[STAT_DEPTHS];       // executed moves: 2h+1 attacker, 2h defender at depth h
    uint64_t mvskip[STAT_DEPTHS];    // attacker moves skipped as known failures, by depth
    uint64_t lvskip[STAT_DEPTHS];    // depths skipped as proven failures, by depth
    uint64_t mate2_entries, mate2_cand, mate2_mvx;
    double acm_lookups;      // every acm_search and acm_snoop
    uint64_t help_screened;  // help moves the screens kept from execution (a settled last ply: one)
    uint64_t help_bound_tests, help_bound_cuts;  // goal bound: positions tested, out of reach
    uint64_t help_target_nodes,
        help_target_cuts;        // mate targets: positions with a list, none alive
    uint64_t help_target_skips;  // moves not played: no mate target alive after them

    // The leaf solvers' outcomes, [0] not solved, [1] solved: mate and
    // stalemate in 1 ("m1", "p1"), selfmate and selfstalemate in 1 ("sm1",
    // "sp1"), and the selfmate's flight test.
    uint64_t m1_outcome[2], p1_outcome[2], sm1_outcome[2], sp1_outcome[2];
    Sm1Filter sm1tst;
};

inline void count_piece_dist(SearchStats& s, int att_pieces, int def_pieces) {
    if (att_pieces >= 0 && att_pieces < 17) ++s.piece_dist[0][att_pieces];
    if (def_pieces >= 0 && def_pieces < 17) ++s.piece_dist[1][def_pieces];
}
inline void count_cand_list(SearchStats& s, int n) {
    if (n >= 0 && n < STAT_LISTS) ++s.cand_list[n];
}
inline void count_full_list(SearchStats& s, int n) {
    if (n >= 0 && n < STAT_LISTS) ++s.full_list[n];
}
// An attacker move executed with h moves to go (h >= 1).
inline void count_att_exec(SearchStats& s, int h) {
    if (2 * h + 1 < STAT_DEPTHS) ++s.mvx[2 * h + 1];
}
// A defender move executed after an attacker move of depth h; n of them.
inline void count_def_exec(SearchStats& s, int h, uint64_t n = 1) {
    if (2 * h < STAT_DEPTHS) s.mvx[2 * h] += n;
}
