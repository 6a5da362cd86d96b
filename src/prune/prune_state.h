// What the pruning rules share with the search context that owns them:
// the switches that turn a bound off for a comparison, and the counters
// the rules raise.  The search's counters include these (SearchStats), so
// the statistics report prints and clears them with the rest.
#pragma once
#include <cstdint>

constexpr int STAT_DEPTHS = 64;  // indexed by depth in moves or in plies

// Test hooks: each switch off removes one bound or pruning rule, so that a
// search with it can be compared with one without it.  All on in a run.
struct PruneSwitches {
    bool a2b = true;          // the pawn-ending bound
    bool naked_bound = true;  // the lower bound of king and piece against king
    bool att_naked = true;    // the test of an attacker left with a bare king
    bool sm_tfac = true;      // the selfmate king-plus-queen test
};

struct PruneStats {
    // The anti test: calls, lists of mating candidates, moves played, successes.
    uint64_t anti_calls, anti_lists, anti_moves, anti_succ;
    // The memory pre-check of the replies by depth: lists, replies probed,
    // list lengths, and the same for the lists it refuted.
    uint64_t snoop_lists[STAT_DEPTHS], snoop_lsum[STAT_DEPTHS], snoop_steps[STAT_DEPTHS];
    uint64_t snoop_lists_ok[STAT_DEPTHS], snoop_steps_ok[STAT_DEPTHS], snoop_lsum_ok[STAT_DEPTHS];

    // Mate-in-2 filter: failed builds, the escape-value histogram, how each
    // candidate test ended (indexed by M2Outcome) and the two list-length
    // tables.
    uint64_t m2_fail_prom, m2_fail_castle, m2_fail_noesc;
    uint64_t m2_esc_hist[39];
    uint64_t m2_outcome[12];
    uint64_t m2_len[2][65];

    // FAC tests: the defender scan (fac), the remembered defence (fact)
    // and the attacker king-direction mask (fackm).
    uint64_t fac_calls, fac_scans, fac_checks, fac_succ;
    uint64_t fact_calls, fact_cand, fact_succ;
    uint64_t fackm_calls, fackm_inchk, fackm_scans, fackm_dirs, fackm_used;

    // Naked-king bound and the selfmate king-plus-queen test.
    uint64_t naked_calls, naked_indir, naked_succ;
    uint64_t smtfac_calls, smtfac_succ;

    // a2b pawn-ending bound ("mdb"): calls, applicable calls, and the
    // histograms of the depth asked (in) and the bound returned (out).
    uint64_t mdb_calls, mdb_done;
    uint64_t mdb_in[64], mdb_out[64];
};

// How a candidate test of the mate-in-2 filter ended, in report order.
enum M2Outcome {
    M2C_DUNNO,
    M2C_EP,
    M2C_ILLF,
    M2C_ILLT,
    M2C_FROM,
    M2C_BEAT,
    M2C_MOVE,
    M2C_FRST,
    M2C_OTHR,
    M2C_THRU,
    M2C_REST,
    M2C_SUCC,
    M2C_COUNT
};
static_assert(M2C_COUNT == 12);
