// The analysis recursion.  For each depth h = 1, 2, ... every attacker move
// is answered by every defender move and the (h-1)-move analysis is asked
// for each resulting position.  Around this plain AND-OR search sit the
// transposition memory, cheap refutation tests that reject attacker moves
// before executing them, the ordering of the replies and the recording of
// tries and refutations for the refutation table.
#include "search/do_ana.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/move_exec.h"
#include "ground/clock.h"
#include "ground/options.h"
#include "ground/panic.h"
#include "ground/stop.h"
#include "ground/workers.h"
#include "movegen/check_attr.h"
#include "movegen/lone_piece_gen.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "prune/a2b.h"
#include "prune/anti.h"
#include "prune/fac.h"
#include "prune/mate2_filter.h"
#include "prune/move_filters.h"
#include "prune/naked_king.h"
#include "prune/snoop.h"
#include "search/dispatch.h"
#include "search/do1mate.h"
#include "search/do1self.h"
#include "search/do1stale.h"
#include "search/do_help.h"
#include "search/help_screen.h"
#include "search/help_targets.h"
#include "search/ordering.h"
#include "search/refu_tab.h"
#include "search/search_stats.h"

namespace {

// The profile of a frame: what kind of job it serves and which tests apply
// to it.  The job type gives most of it (job_profiles); the material on the
// board and the request add the rest when the frame starts (step 2), and
// nothing changes it after.
constexpr uint32_t ATT_NEEDS_PIECE = 1u << 0;  // a bare attacking king cannot win
constexpr uint32_t FULL_GEN_AT_1 = 1u << 1;    // all attacker moves at depth 1
constexpr uint32_t NO_ANTI = 1u << 2;          // the anti test is never armed
constexpr uint32_t FAC_ALLOWED = 1u << 3;      // FAC tests may be switched on at depth 2
constexpr uint32_t DIRECT_MATE = 1u << 4;
constexpr uint32_t NO_MOVES_FAILS = 1u << 5;   // a defender without moves is a failure
constexpr uint32_t DEF_NEEDS_PIECE = 1u << 6;  // the defender must keep a piece
constexpr uint32_t DEF_LAST_PIECE = 1u << 7;   // the defender has exactly one piece left
constexpr uint32_t SM_TFAC = 1u << 8;          // selfmate, defender king plus one piece
constexpr uint32_t HELP = 1u << 9;
constexpr uint32_t RECORD_REFU = 1u << 10;  // record tries into the refutation table
constexpr uint32_t DIRECT_STALE = 1u << 11;
constexpr uint32_t NAKED_BOUND = 1u << 12;
constexpr uint32_t DEPTH_STATS = 1u << 13;  // the top analysis: a statistics line per depth

// What a frame's tests keep from one iteration of the depth loop to the next.
struct IterationState {
    bool fac_on = false;      // the FAC tests are active in this iteration (depth 2)
    bool anti_armed = false;  // the anti test may run (from the first deep iteration on)
    bool anti_done = false;   // the anti test has had its iteration
    bool m2_active = false;   // this iteration runs under the mate-in-2 filter
};

constexpr uint32_t job_profiles[6] = {
    // mate
    ATT_NEEDS_PIECE | FAC_ALLOWED | DIRECT_MATE | RECORD_REFU | NAKED_BOUND,
    // stalemate
    FULL_GEN_AT_1 | RECORD_REFU | DIRECT_STALE | NAKED_BOUND,
    // selfmate
    FULL_GEN_AT_1 | NO_ANTI | NO_MOVES_FAILS | DEF_NEEDS_PIECE | RECORD_REFU,
    // selfstalemate
    FULL_GEN_AT_1 | NO_ANTI | NO_MOVES_FAILS | RECORD_REFU,
    // helpmate
    FULL_GEN_AT_1 | NO_ANTI | NO_MOVES_FAILS | DEF_NEEDS_PIECE | HELP,
    // helpstalemate
    FULL_GEN_AT_1 | NO_ANTI | NO_MOVES_FAILS | HELP,
};
static_assert((job_profiles[JT_MATE] & DIRECT_MATE) && !(job_profiles[JT_STALE] & NO_ANTI));

// The scalars and cant come first and the three lists last: a frame is
// some 28 KB (each list holds ML_MAX moves of 24 bytes), and the fields
// each attacker move touches, with the first slots of att, then share a
// few cache lines and one page.
struct AnaNode {
    SearchContext& ctx;
    Board& b;
    int g;                // goal depth: the depth asked, lowered by a solution the memory knows
    int f, d;             // attacker and defender colours
    uint32_t profile;     // set at step 2, then constant
    IterationState iter;  // changed between iterations
    const AnaRequest* req;
    Movelist* sol;      // the request's solution list, or null
    bool book_work;     // add this node's work to cost_done on exit
    double cost_entry;  // cost_done on entry
    double work;        // this node's own work
    AcmNode* node;      // pinned memory node, or null
    int list_depth;     // greatest depth for which att is complete
    int mincant;
    int def_for;  // index of the attacker move def belongs to, -1 none
    PromotionMemory prom;
    FacKingMask fac_king;
    M2Masks m2;
    FlightScreen screen;   // a helpmate's next-to-last ply
    StaleScreen stale;     // a helpstalemate's next-to-last ply
    uint8_t cant[ML_MAX];  // per attacker move: greatest depth known to fail
    Movelist att;
    Movelist def;
    Movelist anti;

    // The three lists are left unfilled: they are emptied before use.
    AnaNode(SearchContext& context, Board& board, int depth, const AnaRequest* request)
        : ctx(context), b(board), g(depth), f(board.tomove), d(board.tomove ^ 1), profile(0),
          req(request), sol(request ? request->sol_list : nullptr), book_work(true),
          cost_entry(context.cost_done), work(1), node(nullptr), list_depth(-1), mincant(0),
          def_for(-1), m2{0, 0} {
        ml_clear(att);
        ml_clear(def);
        ml_clear(anti);
    }
};

bool recording(const AnaNode& n) { return n.profile & RECORD_REFU; }

// With the memory, the analysis asked for keys whose answer is printed
// (SearchContext::exact_answers) states only what its own iterations
// prove: its verdict and its refutation table are printed, and
// a deeper failure, or a refutation found by a look-up, comes from what the
// memory happens to hold, which the jobs before and the timing of the
// threads decide.  So it does not look up its replies, reads of its own
// node only a solution within the depth (exact, and not even that when it
// records the table, whose answered defences come from every iteration),
// notes a failure with the depth it proves and tries the move again at the
// next depth.  The failures it knows without a search (the material, a
// reply that mates, a move's own reason) stay as they are; so does every
// figure without the memory, where it is the search's own.
bool exact_top(const AnaNode& n) {
    return n.req && n.ctx.exact_answers && (n.ctx.acm_flags & ACM_USE);
}

// What a reply that refutes at depth h, answered by r, is noted with.
Verdict refuted_by(const AnaNode& n, Verdict r, int h) {
    return exact_top(n) ? Verdict::fails_within(std::min(r.moves(), h - 1)) : r;
}

void note_reason(AnaNode& n, const Move& w, int code, int depth) {
    if (recording(n)) refu_note_reason(n.req->refu, &w, code, depth);
}
void note_reply(AnaNode& n, const Move& w, const Move& q, Verdict value) {
    if (recording(n)) refu_note_reply(n.req->refu, &w, &q, value);
}
void note_answered(AnaNode& n, const Move& w, const Move& q, Verdict value) {
    if (recording(n)) solu_note_answered(n.req->refu, &w, &q, value);
}

double node_cost(const AnaNode& n) { return n.work + (n.ctx.cost_done - n.cost_entry); }

// Raises the frame's memory node, when it holds one, to v.
void note_node(AnaNode& n, Verdict v) {
    if (n.node) acm_note(*n.ctx.memory, n.node, v, node_cost(n));
}

// The defender's moves after attacker move v, generated once per move.
void gen_defences(AnaNode& n, int v) {
    if (n.def_for == v) return;
    ++n.work;
    move_gen(n.b, &n.def);
    n.def_for = v;
}

// The position after an attacker move at depth 1 is final: is the goal there?
bool final_position_wins(AnaNode& n, int v, int& s) {
    Board& b = n.b;
    if (n.profile & DIRECT_MATE) {
        if (in_check(b, n.d)) {
            ++n.work;
            if (!move_gen(b, nullptr)) return true;
        }
        s = 1;
        return false;
    }
    if (n.profile & DIRECT_STALE) {
        if (!in_check(b, n.d)) {
            ++n.work;
            if (!move_gen(b, nullptr)) return true;
        }
        s = 1;
        return false;
    }
    // Self types: every defence must deliver the goal to the attacker.
    gen_defences(n, v);
    if (ml_count(n.def) == 0) {
        s = NEVER;
        return false;
    }
    ml_ck_attr(b, n.def);
    if (every_defence_reaches_goal(n.ctx, b, n.def, n.ctx.job_flags & JF_MATE, n.work)) return true;
    s = 1;
    return false;
}

// Value of the position after a defence, h - 1 moves to go.
Verdict sub_analysis(SearchContext& ctx, Board& b, int h) {
    if (h >= 3) return do_ana(ctx, b, h - 1, nullptr);
    switch (ctx.jobtype) {
        case JT_MATE: return do1mate(ctx, b, nullptr);
        case JT_STALE: return do1stale(ctx, b, nullptr);
        case JT_SELFMATE: return do1selfmate(ctx, b, nullptr, nullptr, nullptr, nullptr);
        case JT_SELFSTALE: return do1selfstale(ctx, b, nullptr, nullptr, nullptr, nullptr);
        default: panic("do_ana: jobtype %d (%d)", ctx.jobtype, 2);
    }
}

// The attacker move whose replies the memory pre-check looks at.
struct SnoopedMove {
    AnaNode& n;
    const Move& w;
};

// Tells the refutation table of a reply the memory pre-check found answered.
void note_snooped_answer(const void* arg, const Move& q, Verdict known) {
    const SnoopedMove& at = *static_cast<const SnoopedMove*>(arg);
    note_answered(at.n, at.w, q, known);
}

bool split_defences_allowed(const AnaNode& n, int h);
bool split_defences(AnaNode& n, const Move& w, int h, int& s, Move* from);
bool split_attackers_allowed(const AnaNode& n, int h);
bool split_attackers(AnaNode& n, int h, Move* from, bool& solved, Verdict& result);

// The tests of the position after w, before its defences are generated,
// in their fixed order: true with s when one proves that w fails.
bool refuted_before_defences(AnaNode& n, const Move& w, int h, int& s) {
    Board& b = n.b;
    if ((n.profile & ATT_NEEDS_PIECE) && b.b_cnt[n.f] == 2 &&
        att_naked(n.ctx.switches, n.ctx.stats, b)) {
        note_reason(n, w, RC_ATT_NAKED, NEVER);
        s = NEVER;
        return true;
    }
    if (n.iter.anti_armed && !n.iter.anti_done && b.b_cnt[n.d] >= 2 && !opt.anti_disabled) {
        const AntiAnswer anti = anti_mate(n.ctx.stats, b, n.anti, n.f, n.work);
        count_def_exec(n.ctx.stats, h, uint32_t(anti.played));
        if (anti.mate) {
            note_reply(n, w, *anti.mate, Verdict::never());
            s = NEVER;
            return true;
        }
    }
    if (n.iter.fac_on && b.b_cnt[n.d] >= 2 && fac_remembered(n.ctx.fac) &&
        fac_again(n.ctx.fac, n.ctx.stats, b)) {
        note_reason(n, w, RC_FAC_AGAIN, h);
        s = h;
        return true;
    }
    if ((n.profile & SM_TFAC) && b.b_cnt[n.d] == 2 && b.fig_cnt[n.d][F_QUEEN] == 1 &&
        sm_has_tfac(n.ctx.switches, n.ctx.stats, b)) {
        note_reason(n, w, RC_SM_TFAC, NEVER);
        s = NEVER;
        return true;
    }
    return false;
}

// The FAC test of the defences against w at depth 2: true with s when a
// checking defence refutes w.
bool checking_defence_refutes(AnaNode& n, const Move& w, int h, int& s) {
    if (!n.iter.fac_on || n.b.b_cnt[n.d] < 2) return false;
    ++n.work;
    if (!fac_test(n.ctx.fac, n.ctx.stats, n.b, n.def)) return false;
    note_reason(n, w, RC_FAC, h);
    s = h;
    return true;
}

// The memory pre-check of the defences against w: true with s when the
// memory knows one that refutes w; marks those it knows to be answered.
bool memory_knows_refutation(AnaNode& n, const Move& w, int h, int& s) {
    if (!(n.ctx.acm_flags & ACM_USE) || !snoop_wanted(h, ml_count(n.def), ml_count(n.att)))
        return false;
    const Board& b = n.b;
    const SnoopedMove at{n, w};
    const AnsweredNotes notes{note_snooped_answer, &at};
    const SnoopAnswer known = snoop_replies(*n.ctx.memory, n.ctx.acm_flags & ACM_TRUST, n.ctx.stats,
                                            b, n.def, h, n.g, recording(n) ? &notes : nullptr);
    n.work += known.probes;
    n.ctx.stats.acm_lookups += known.probes;
    if (!known.refutation) return false;
    note_reply(n, w, *known.refutation, Verdict::fails_within(known.fails_at - 1));
    s = known.fails_at;
    n.prom.remember(w, *known.refutation, s);
    return true;
}

// Depth h >= 2: does every defence against w leave a win in h - 1?
bool defences_answered(AnaNode& n, const Move& w, int v, int h, int& s) {
    Board& b = n.b;
    if (refuted_before_defences(n, w, h, s)) return false;
    gen_defences(n, v);
    const int nd = ml_count(n.def);
    if (nd == 0) {
        bool won = false;
        if (!(n.profile & NO_MOVES_FAILS))
            won = in_check(b, n.d) ? !(n.profile & DIRECT_STALE) : bool(n.profile & DIRECT_STALE);
        if (won) return true;
        note_reason(n, w, RC_NO_LEGAL_MOVE, NEVER);
        s = NEVER;
        return false;
    }
    if (checking_defence_refutes(n, w, h, s)) return false;
    if (opt.answer_heuristic && nd >= 2) n.work += order_att_moves(h, b, n.def);
    if (!exact_top(n) && memory_knows_refutation(n, w, h, s)) return false;
    // With a thread idle, the first defence is answered alone (most
    // refutations are first) and the others are shared.  (Looking for an
    // idle thread again after each defence shared more often, for a fifth
    // more work and no less time on the mates in 5 and 6.)
    const bool share = split_defences_allowed(n, h) && workers_idle() > 0;
    bool first = true;
    for (Move* q = n.def.ml_first; q; q = q->link) {
        if (q->m_attr & ATTR_ANSWERED) continue;
        if (share && !first) return split_defences(n, w, h, s, q);
        first = false;
        move_exec(b, *q);
        ++n.work;
        count_def_exec(n.ctx.stats, h);
        Verdict r = sub_analysis(n.ctx, b, h);
        move_undo(b);
        if (r.solved()) {
            note_answered(n, w, *q, r);
            continue;
        }
        r = refuted_by(n, r, h);
        note_reply(n, w, *q, r);
        s = r.moves() + 1;
        n.prom.remember(w, *q, s);
        return false;
    }
    return true;
}

// Executes w and answers it; true when w wins within h, else false with s.
// Inlined into the attacker loop, as before the threads' split called it.
[[gnu::always_inline]] inline bool try_move(AnaNode& n, const Move& w, int v, int h, int& s) {
    Board& b = n.b;
    if ((n.profile & DIRECT_MATE) && h == 2) ++n.ctx.stats.mate2_mvx;
    move_exec(b, w);
    ++n.work;
    count_att_exec(n.ctx.stats, h);
    bool won;
    if (n.profile & HELP) {
        const PlyVerdict r = help_odd(n.ctx, b, 2 * h - 1, nullptr);
        won = r.solved();
        s = moves_spanning(r.plies());
        if (exact_top(n)) s = std::min(s, h);
    } else if (h == 1) {
        won = final_position_wins(n, v, s);
    } else {
        won = defences_answered(n, w, v, h, s);
    }
    move_undo(b);
    return won;
}

// On every exit of do_ana: the solution list is relinked and the node's
// work is added to the running counter.
struct NodeExit {
    AnaNode& n;
    ~NodeExit() {
        if (n.sol) ml_relink(*n.sol);
        if (n.book_work) n.ctx.cost_done += n.work;
    }
};

// The memory node the frame has pinned is released on every exit.
struct PinnedNode {
    AnaNode& n;
    ~PinnedNode() {
        if (n.node) acm_release(*n.ctx.memory, n.node);
    }
};

// One iteration of a depth-2 direct mate runs under the mate-in-2 filter:
// entered with the iteration's attacker list, left when the iteration ends
// however it ends.
struct Mate2Scope {
    AnaNode& n;
    Mate2Scope(AnaNode& node, int h) : n(node) {
        if (h != 2 || !(n.profile & DIRECT_MATE)) return;
        ++n.ctx.stats.mate2_entries;
        n.ctx.stats.mate2_cand += uint32_t(ml_count(n.att));
        if (opt.mate2_heuristic) {
            m2_enter(n.ctx.m2, n.b, n.att, n.m2);
            n.iter.m2_active = true;
        }
    }
    ~Mate2Scope() {
        if (!n.iter.m2_active) return;
        m2_leave(n.ctx.m2);
        n.iter.m2_active = false;
    }
    Mate2Scope(const Mate2Scope&) = delete;
    Mate2Scope& operator=(const Mate2Scope&) = delete;
};

// The profile of the job and of the material on the board; false with
// the result when the material alone rules the goal out.
bool set_profile(AnaNode& n, int& h, Verdict& result) {
    const Board& b = n.b;
    const int jt = n.ctx.jobtype;
    if (jt < 0 || jt > 5) panic("do_ana: jobtype %d (%d)", jt, 1);
    n.profile = job_profiles[jt];
    if (n.ctx.job_flags & JF_STALE) {
        if (b.b_cnt[n.d] == 1)
            n.profile |= ATT_NEEDS_PIECE;
        else if (b.b_cnt[n.f] == 1)
            n.profile |= DEF_NEEDS_PIECE;
    }
    if (!(n.g >= 2 && n.req && n.req->refu)) n.profile &= ~RECORD_REFU;
    if (n.req && n.req->refu) n.profile |= DEPTH_STATS;

    if ((n.profile & ATT_NEEDS_PIECE) && b.b_cnt[n.f] <= 1) {
        result = Verdict::never();
        n.book_work = false;
        return false;
    }
    if (n.profile & DEF_NEEDS_PIECE) {
        if (b.b_cnt[n.d] == 1) {
            result = Verdict::never();
            n.book_work = false;
            return false;
        }
        if (b.b_cnt[n.d] == 2) {
            n.profile |= DEF_LAST_PIECE;
            if (jt == JT_SELFMATE) n.profile |= SM_TFAC;
        }
    }
    // King and one piece against the bare king: a lower bound of the mate.
    if ((n.profile & NAKED_BOUND) && b.b_cnt[n.d] == 1 && b.b_cnt[n.f] == 2) {
        const int nb = naked_bound(n.ctx.switches, n.ctx.jobtype, b);
        if (nb > h) h = nb;
        if (nb > n.g) {
            result = Verdict::fails_within(nb - 1);
            n.book_work = false;
            return false;
        }
    }
    return true;
}

// Looks the position up in the transposition memory and applies what is
// known: true with the result when it settles the node; otherwise raises h
// to the first depth not yet proven to fail, and lowers the goal depth to a
// known solution when the keys are wanted.
bool probe_memory(AnaNode& n, int& h, bool wants_keys, Verdict& result) {
    if (!n.node && (n.ctx.acm_flags & ACM_USE) && n.g >= ((n.profile & HELP) ? 1 : 2)) {
        n.node = acm_search(*n.ctx.memory, n.b);
        n.ctx.stats.acm_lookups += 1.0;
        n.work = 2;
    }
    if (!n.node || !(n.ctx.acm_flags & ACM_TRUST)) return false;
    const Verdict known = acm_verdict(*n.node);
    const int u = known.moves();
    if (u == 0) return false;
    if (exact_top(n) && (recording(n) || !known.solved() || u > n.g)) return false;
    if (u > n.g) {
        acm_note_used(*n.ctx.memory, Verdict::fails_within(n.g));
        result = Verdict::fails_within(known.failure_depth());
        return true;
    }
    if (u == n.g) {
        if (!(wants_keys && known.solved())) {
            acm_note_used(*n.ctx.memory, known);
            result = known;
            return true;
        }
        if (h < u) {
            acm_note_used(*n.ctx.memory, Verdict::fails_within(u - 1));
            h = u;
        }
    } else if (known.solved()) {
        if (!wants_keys) {
            acm_note_used(*n.ctx.memory, known);
            result = known;
            return true;
        }
        acm_note_used(*n.ctx.memory, Verdict::fails_within(u - 1));
        h = u;
        n.g = u;
    } else if (h < u + 1) {
        acm_note_used(*n.ctx.memory, known);
        h = u + 1;
    }
    return false;
}

// Builds the attacker's list for depth h when the current one does not
// cover it: the mate candidates at depth 1 of a direct mate, else every
// legal move.  True with the result when the side to move has no move.
bool build_att_list(AnaNode& n, int h, Verdict& result) {
    Board& b = n.b;
    if (h <= n.list_depth) return false;
    ++n.work;
    if (h == 1 && !(n.profile & FULL_GEN_AT_1)) {
        move1gen(b, n.att);
        n.list_depth = 1;
        count_cand_list(n.ctx.stats, ml_count(n.att));
    } else {
        if ((n.profile & ATT_NEEDS_PIECE) && !(n.profile & HELP) && b.b_cnt[n.f] == 2 &&
            n.ctx.switches.lone_piece_gen)
            ala_move_gen(b, &n.att);
        else
            move_gen(b, &n.att);
        n.list_depth = 9999;
        count_full_list(n.ctx.stats, ml_count(n.att));
        if (ml_count(n.att) == 0) {
            // Terminal: the side to move has no move at all.
            const bool chk = in_check(b, n.f);
            if (n.ctx.jobtype == JT_HELPMATE)
                result = chk ? Verdict::solved_in(0) : Verdict::never();
            else if (n.ctx.jobtype == JT_HELPSTALE)
                result = chk ? Verdict::never() : Verdict::solved_in(0);
            else
                result = Verdict::never();
            note_node(n, result);
            return true;
        }
    }
    // Only the moves of the list are ever looked up in cant.
    std::fill(n.cant, n.cant + ml_count(n.att), uint8_t(h - 1));
    if (ml_count(n.att) > 0) ml_ck_attr(b, n.att);
    n.def_for = -1;
    return false;
}

// The tests armed per iteration: the anti test from depth 4 (or 3 with
// many moves), the FAC tests at depth 2 of a direct mate.
void arm_iteration_tests(AnaNode& n, int h) {
    const Board& b = n.b;
    if (!n.iter.anti_armed && !(n.profile & NO_ANTI) &&
        (h >= 4 || (h >= 3 && ml_count(n.att) >= 12)))
        n.iter.anti_armed = true;
    n.iter.fac_on = false;

    n.fac_king.clear();
    if (h == 2 && opt.fac_heuristic && (n.profile & FAC_ALLOWED) && b.b_cnt[n.d] >= 2) {
        n.iter.fac_on = true;
        n.fac_king.take(n.ctx.stats, b);
        ++n.work;
    }
    n.screen.armed = false;
    if (h == 1 && (n.profile & HELP) && (n.ctx.job_flags & JF_MATE) && n.ctx.switches.help_goal)
        flight_screen_prepare(n.screen, b);
    n.stale.settled = 0;
    if (h == 1 && (n.profile & HELP) && n.ctx.jobtype == JT_HELPSTALE && n.ctx.switches.help_goal)
        stale_screen_prepare(n.stale, b);
    n.mincant = std::min(n.list_depth, NEVER);
    // The ordering sorts the defences from the order it finds them in; a
    // thread answering a move of the split starts from a fresh list, so the
    // analysis asked for keys starts from one at each depth too.
    if (n.req) n.def_for = -1;
    n.prom.clear();
}

// The attacker-move filters, in their fixed order: each may reject w at
// depth h without executing it.  True with s, the depth w is known to fail
// at, when one does.  Inlined into the attacker loop, its hot caller, also
// now that the threads' split calls it too.
[[gnu::always_inline]] inline bool attacker_move_filters(AnaNode& n, const Move& w, int h, int& s) {
    const Board& b = n.b;
    PruneStats& stats = n.ctx.stats;
    Rejection r{RC_REPLY, 0};
    if (check_filter_rejects(n.profile & DIRECT_MATE, n.profile & DIRECT_STALE, n.att, w, h, r) ||
        takes_last_piece(n.profile & DEF_LAST_PIECE, b, w, r) || n.prom.rejects(b, w, h, r) ||
        n.fac_king.rejects(stats, b, w, h, r) ||
        m2_rejects(n.iter.m2_active, n.ctx.m2, stats, n.ctx.cost_done, b, w, n.m2, h, r)) {
        note_reason(n, w, r.code, r.depth);
        s = r.depth;
        return true;
    }
    // The flight screen of a helpmate (no mate candidate can follow) and
    // the stale screen of a helpstalemate (no last move can stalemate).
    PlyVerdict e;
    if ((n.screen.armed && flight_screen_skips(n.screen, b, w, e)) ||
        (n.stale.settled && stale_screen_skips(n.stale, b, w, e))) {
        ++n.ctx.stats.help_screened;
        s = moves_spanning(e.plies());
        return true;
    }
    // A helpmate's move after which no mate target is alive: the reply
    // with h moves of the mating side and h - 1 of the other fails.
    const TargetList* targets =
        (n.profile & HELP) ? help_targets_for_moves(n.ctx, n.b, h) : nullptr;
    if (targets && help_targets_skip_move(n.ctx, b, *targets, n.d, w, h, h - 1)) {
        s = h;
        return true;
    }
    return false;
}

// The end of an iteration at depth h: the memory learns what it proved;
// without a key the depths every attacker move is known to fail at are
// skipped (h is left at the last of them).
void end_iteration(AnaNode& n, int& h, bool solved) {
    if (solved) {
        note_node(n, Verdict::solved_in(h));
        return;
    }
    if (n.iter.anti_armed) n.iter.anti_done = true;
    if (n.mincant < h) panic("depth %d, dep %d, mincant %d\n", n.g, h, n.mincant);
    note_node(n, Verdict::fails_within(n.mincant));
    if (h < n.mincant) {
        const int top = std::min(n.mincant, n.g);
        for (int dd = h; dd < top; ++dd) ++n.ctx.stats.lvskip[std::min(dd, STAT_DEPTHS - 1)];
        h = top;
    }
}

// ------------------------------------------------------------ the root split
// The analysis asked for keys shares the attacker moves of an iteration
// among threads (SearchContext::workers).  Each thread answers moves on a
// board and context of its own, with the caller's memory table, and notes
// what the move writes into the refutation table aside.  Then the caller
// walks the list in its order as the loop of one thread does: known
// failures, the filters (the promotion memory depends on the moves
// before), and each move's answer with its notes, so that the keys, the
// refutation table and its order come out as with one thread.  A move the
// filters reject was answered in vain.  While a split runs, a deeper frame
// with threads idle shares its defences the same way (split_defences), and
// a deep one its attacker moves after one has failed (split_attackers).

// Below this depth an iteration is too short to share.
constexpr int SPLIT_MIN_DEPTH = 3;
// Defences are shared from this many moves to go after them: below, a
// group costs more to hand out than its tasks take (measured on the deep
// K+R v K mates and the mates in 5 and 6).
constexpr int SPLIT_DEFENCE_DEPTH = 5;
// Attacker moves below the root are shared from this many moves to go
// after their defences: a move that fails is most often refuted at once,
// so a shallower group is mostly handing out (measured on the deep K+R v K
// mates: from 5 on the job took a fifth longer, from 8 on a few per cent
// less).
constexpr int SPLIT_ATTACKER_DEPTH = 8;

// A position to start a thread's board from: a board without a history
// (it makes no move).
using Position = Board;

// What answering one attacker move found, for the frame to take.
struct MoveAnswer {
    bool won;
    int s;
    PromotionMemory prom;  // the promotion it refuted; from -1 none
    double work;           // the frame's work for it
    double cost;           // the work counted in another thread's context
};

struct SplitAnswer {
    MoveAnswer m;
    bool has_refu;
    RefuEntry refu;
    int n_solu;
    RefuEntry solu[ML_MAX];  // the replies answered, in the order noted
};

// What a thread other than the program's plays on.
struct WorkerSlot {
    SearchContext ctx;
    Board board;
    RefuTab refu;
    AcmMemory memory;  // the run's table lent, or (memory_per_thread) its own
};

struct Split;

}  // namespace

// The places of the threads, made by the run for -j and kept for it.
struct SearchThreads {
    int workers;
    SplitAnswer answers[ML_MAX];
    WorkerSlot slots[MAX_WORKERS];
    // The split running, set and cleared by the program's thread while no
    // other thread works.
    const Split* active = nullptr;
};

SearchThreads* search_threads_make(int workers) {
    if (workers < 2) return nullptr;
    void* p = std::calloc(1, sizeof(SearchThreads));
    if (!p) return nullptr;
    SearchThreads* t = new (p) SearchThreads();
    t->workers = std::min(workers, MAX_WORKERS);
    return t;
}

void search_threads_free(SearchThreads* t) {
    if (!t) return;
    // The slots' memories hold loans of the run's table or tables of their own.
    for (WorkerSlot& slot : t->slots) acm_table_forget_loan(slot.memory);
    t->~SearchThreads();
    std::free(t);
}

namespace {

struct Split {
    AnaNode* root;
    int h;
    Position pos;  // the root position
    int count;
    const Move* moves[ML_MAX];
    int index[ML_MAX];  // each move's slot in the root's list
};

// A thread's copy of the job and its memory, made by the program's thread
// before the split starts: the run's table lent, or a table of its own
// (SearchContext::memory_per_thread).
void prepare_slot(WorkerSlot& slot, const AnaNode& root, bool shared) {
    SearchContext& c = slot.ctx;
    c.jobtype = root.ctx.jobtype;
    c.job_flags = root.ctx.job_flags;
    c.acm_flags = root.ctx.acm_flags;
    c.switches = root.ctx.switches;
    c.workers = root.ctx.workers;
    c.threads = root.ctx.threads;
    c.memory_per_thread = root.ctx.memory_per_thread;
    c.exact_answers = root.ctx.exact_answers;
    c.sink = SearchSink{};
    c.trace = nullptr;
    c.memory = &slot.memory;
    fac_reset(c.fac);
    search_context_attach(c, slot.board);
    if (!(c.acm_flags & ACM_USE)) return;
    if (shared) {
        acm_table_lend(*root.ctx.memory, slot.memory);
        return;
    }
    acm_table_forget_loan(slot.memory);
    acm_init_job(slot.memory, c.acm_flags, c.jobtype);
}

// The board and context a task plays on: the frame's own for the thread
// that shares it, else the thread's slot, set to the position.
struct TaskPlace {
    SearchContext& ctx;
    Board& b;
};
TaskPlace task_place(SearchContext& ctx, Board& b, int owner, int worker, const Position& pos) {
    if (worker == owner) return {ctx, b};
    WorkerSlot& slot = ctx.threads->slots[worker];
    slot.board = pos;
    search_context_attach(slot.ctx, slot.board);
    return {slot.ctx, slot.board};
}

// Answers attacker move w (slot v of the frame's list) at depth h on the
// place of `worker`, with req as the request of its node (null below the
// root), as try_move would on the frame.
void answer_move(const AnaNode& frame, const TaskPlace& at, const AnaRequest* req, int owner,
                 int worker, const Move& move, int v, int h, MoveAnswer& a) {
    const double cost0 = at.ctx.cost_done;
    AnaNode n(at.ctx, at.b, frame.g, req);
    n.profile = frame.profile;
    n.iter = frame.iter;
    n.work = 0;
    ml_copy(&frame.att, n.att);  // the snoop asks for its length
    Move w = move;
    w.link = nullptr;
    n.prom.promotes = is_promotion(at.b, w);
    a.s = 0;
    a.won = try_move(n, w, v, h, a.s);
    a.prom = n.prom;
    a.work = n.work;
    a.cost = worker == owner ? 0 : at.ctx.cost_done - cost0;
}

void split_task(void* arg, int worker, int number) {
    Split& sp = *static_cast<Split*>(arg);
    AnaNode& root = *sp.root;
    WorkerSlot& slot = root.ctx.threads->slots[worker];
    const TaskPlace at = task_place(root.ctx, root.b, 0, worker, sp.pos);
    AnaRequest req{nullptr, nullptr, &slot.refu};
    slot.refu.n_refu = slot.refu.n_solu = 0;
    SplitAnswer& a = root.ctx.threads->answers[number];
    answer_move(root, at, &req, 0, worker, *sp.moves[number], sp.index[number], sp.h, a.m);
    a.has_refu = slot.refu.n_refu > 0;
    if (a.has_refu) a.refu = slot.refu.refu_tab[0];
    a.n_solu = std::min<int>(slot.refu.n_solu, ML_MAX);
    std::copy(slot.refu.solu_tab, slot.refu.solu_tab + a.n_solu, a.solu);
}

// The answer of a move, taken as if the frame had answered it.
void take_answer(AnaNode& n, const MoveAnswer& a) {
    n.work += a.work;
    n.ctx.cost_done += a.cost;
    if (a.prom.from >= 0) {
        n.prom.from = a.prom.from;
        n.prom.to = a.prom.to;
        n.prom.depth = a.prom.depth;
    }
}

// The refutation table notes a move of the root split made aside.
void take_notes(AnaNode& n, const SplitAnswer& a) {
    if (!recording(n)) return;
    RefuTab* t = n.req->refu;
    for (int i = 0; i < a.n_solu; ++i)
        solu_note(t, &a.solu[i].move, &a.solu[i].reply, a.solu[i].value, a.solu[i].flag);
    if (a.has_refu) {
        const RefuEntry& e = a.refu;
        refu_note(t, &e.move, refu_reply_none(e.reply) ? nullptr : &e.reply, e.code, e.value,
                  e.flag);
    }
}

// Step 8 of do_ana from attacker move `from` on, with the answers the
// threads found: known failures, the filters (the promotion memory depends
// on the moves before), then take(k, w), which gives the answer of the k-th
// move answered aside, in the order of the list, as the loop of one thread
// does.  True when do_ana returns result.
template <class Take>
bool walk_answers(AnaNode& n, int h, Move* from, Take take, bool& solved, Verdict& result) {
    int k = 0;
    for (Move* w = from;; w = w->link) {
        if (stop_requested()) {
            result = solved ? Verdict::solved_in(h) : Verdict::fails_within(h - 1);
            return true;
        }
        if (!w) break;
        const int v = int(w - n.att.slots);
        if (n.cant[v] >= h) {
            n.mincant = std::min<int>(n.mincant, n.cant[v]);
            ++n.ctx.stats.mvskip[std::min(h, STAT_DEPTHS - 1)];
            continue;
        }
        const int number = k++;
        int s = 0;
        if (attacker_move_filters(n, *w, h, s)) {
            n.cant[v] = uint8_t(s);
            n.mincant = std::min(n.mincant, s);
            continue;
        }
        const MoveAnswer& a = take(number, *w);
        take_answer(n, a);
        if (!a.won) {
            n.cant[v] = uint8_t(a.s);
            n.mincant = std::min(n.mincant, a.s);
            continue;
        }
        result = Verdict::solved_in(h);
        solved = true;
        if (ana_take_key(n.req, *w)) continue;
        note_node(n, result);
        return true;
    }
    return false;
}

bool split_wanted(const AnaNode& n, int h) {
    return n.req && n.ctx.threads && !n.ctx.threads->active && h >= SPLIT_MIN_DEPTH &&
           ml_count(n.att) >= 2 && workers_start(n.ctx.threads->workers) > 0;
}

// Step 8 of do_ana on several threads; true when do_ana returns result.
bool split_iteration(AnaNode& n, int h, bool& solved, Verdict& result) {
    Split sp;
    sp.root = &n;
    sp.h = h;
    sp.count = 0;
    for (Move* w = n.att.ml_first; w; w = w->link) {
        const int v = int(w - n.att.slots);
        if (n.cant[v] >= h) continue;
        sp.moves[sp.count] = w;
        sp.index[sp.count++] = v;
    }
    SearchThreads& th = *n.ctx.threads;
    const bool memory = (n.ctx.acm_flags & ACM_USE) && n.ctx.memory;
    const bool shared = memory && !n.ctx.memory_per_thread && acm_table_share(*n.ctx.memory);
    uint32_t exec0[MAX_WORKERS];
    for (int i = 1; i < th.workers; ++i) {
        prepare_slot(th.slots[i], n, shared);
        exec0[i] = th.slots[i].ctx.moves.exec;
    }
    sp.pos = n.b;
    th.active = &sp;
    workers_fork(sp.count, split_task, &sp, nullptr);
    th.active = nullptr;
    if (shared) acm_table_unshare(*n.ctx.memory);
    // The moves the threads made count as the job's.
    for (int i = 1; i < th.workers; ++i) n.ctx.moves.exec += th.slots[i].ctx.moves.exec - exec0[i];

    const auto take = [&](int k, const Move&) -> const MoveAnswer& {
        take_notes(n, th.answers[k]);
        return th.answers[k].m;
    };
    return walk_answers(n, h, n.att.ml_first, take, solved, result);
}

// The attacker moves of a frame below the root left when a thread is idle
// after one failed (young brothers wait: most keys come first, and
// a frame without one must answer every move), shared: each is answered
// aside, the first that wins cuts off those not begun, and the frame walks
// them in order.  One the cut left out is answered then, if the walk
// reaches it.
// What a group of a frame below the root hands its tasks: the frame, its
// thread and depth, its position (the board of the frame as it is when the
// group starts), and how many tasks there are up to the cut (the number of
// the first that settles the frame).
struct FrameSplit {
    AnaNode* n;
    int owner;
    int h;
    Position pos;
    int count = 0;
    int cut = 0;
    FrameSplit(AnaNode& frame, int depth)
        : n(&frame), owner(worker_self()), h(depth), pos(frame.b) {}
};

struct AttackerSplit : FrameSplit {
    using FrameSplit::FrameSplit;
    Move* moves[ML_MAX];
    bool done[ML_MAX];
    MoveAnswer a[ML_MAX];
};

void attacker_task(void* arg, int worker, int number) {
    AttackerSplit& as = *static_cast<AttackerSplit*>(arg);
    const AnaNode& n = *as.n;
    const TaskPlace at = task_place(n.ctx, n.b, as.owner, worker, as.pos);
    const Move& w = *as.moves[number];
    answer_move(n, at, nullptr, as.owner, worker, w, int(&w - n.att.slots), as.h, as.a[number]);
    as.done[number] = true;
    if (as.a[number].won) workers_cut(&as.cut, number);
}

bool split_attackers_allowed(const AnaNode& n, int h) {
    return !n.req && n.ctx.threads && n.ctx.threads->active && h - 1 >= SPLIT_ATTACKER_DEPTH;
}

// Step 8 of a frame below the root from attacker move `from` on, shared;
// true when do_ana returns result.
[[gnu::noinline]] bool split_attackers(AnaNode& n, int h, Move* from, bool& solved,
                                       Verdict& result) {
    AttackerSplit as(n, h);
    for (Move* w = from; w; w = w->link)
        if (n.cant[w - n.att.slots] < h) {
            as.done[as.count] = false;
            as.moves[as.count++] = w;
        }
    as.cut = as.count - 1;
    workers_fork(as.count, attacker_task, &as, &as.cut);
    const auto take = [&](int k, const Move& w) -> const MoveAnswer& {
        if (!as.done[k]) {
            const TaskPlace at{n.ctx, n.b};
            answer_move(n, at, nullptr, as.owner, as.owner, w, int(&w - n.att.slots), h, as.a[k]);
        }
        return as.a[k];
    };
    return walk_answers(n, h, from, take, solved, result);
}

// The defences of one attacker move left when a thread is idle, shared:
// they are answered side by side, and the frame takes the answers in order
// up to the first that refutes (those after it were answered in vain, or
// not at all when the cut came first), as its own loop would have.
struct DefenceSplit : FrameSplit {
    using FrameSplit::FrameSplit;
    Move* q[ML_MAX];
    Verdict r[ML_MAX];
};

void defence_task(void* arg, int worker, int i) {
    DefenceSplit& ds = *static_cast<DefenceSplit*>(arg);
    const TaskPlace at = task_place(ds.n->ctx, ds.n->b, ds.owner, worker, ds.pos);
    move_exec(at.b, *ds.q[i]);
    count_def_exec(at.ctx.stats, ds.h);
    ds.r[i] = sub_analysis(at.ctx, at.b, ds.h);
    move_undo(at.b);
    if (!ds.r[i].solved()) workers_cut(&ds.cut, i);
}

// Within a split, from this many moves to go after the defences.
bool split_defences_allowed(const AnaNode& n, int h) {
    return n.ctx.threads && n.ctx.threads->active && h - 1 >= SPLIT_DEFENCE_DEPTH;
}

// The rest of the defence loop of defences_answered, from `from` on, shared.
bool split_defences(AnaNode& n, const Move& w, int h, int& s, Move* from) {
    DefenceSplit ds(n, h);  // the position after the attacker's move
    for (Move* q = from; q; q = q->link)
        if (!(q->m_attr & ATTR_ANSWERED)) ds.q[ds.count++] = q;
    ds.cut = ds.count - 1;
    workers_fork(ds.count, defence_task, &ds, &ds.cut);
    for (int i = 0; i <= ds.cut; ++i) {
        const Move& q = *ds.q[i];
        const Verdict r = ds.r[i];
        ++n.work;
        if (r.solved()) {
            note_answered(n, w, q, r);
            continue;
        }
        const Verdict noted = refuted_by(n, r, h);
        note_reply(n, w, q, noted);
        s = noted.moves() + 1;
        n.prom.remember(w, q, s);
        return false;
    }
    return true;
}

}  // namespace

Verdict do_ana(SearchContext& ctx, Board& b, int depth, const AnaRequest* req) {
    AnaNode n(ctx, b, depth, req);
    int h = 1;  // the depth of the current iteration
    const int jt = ctx.jobtype;

    // Step 1. Self types start from the one-move analysis, which also
    // builds the attacker's full list and may pin the memory node.
    if (jt == JT_SELFMATE || jt == JT_SELFSTALE) {
        AcmNode* got = nullptr;
        const Verdict r = jt == JT_SELFMATE
                              ? do1selfmate(ctx, b, req, &n.att, &n.list_depth, &got)
                              : do1selfstale(ctx, b, req, &n.att, &n.list_depth, &got);
        if (r.solved() || r.moves() >= n.g) return r;
        if (got) {
            acm_pin(*ctx.memory, got);
            n.node = got;
        }
        h = r.moves() + 1;
        if (h <= n.list_depth && ml_count(n.att) > 0) {
            std::fill(n.cant, n.cant + ml_count(n.att), uint8_t(r.moves()));
            ml_ck_attr(b, n.att);
        }
    } else {
        if (n.sol) ml_clear(*n.sol);
        if (opt.stats >= 2) count_piece_dist(ctx.stats, b.b_cnt[n.f], b.b_cnt[n.d]);
    }
    const NodeExit node_exit{n};
    const PinnedNode pinned{n};
    Verdict result = Verdict::fails_within(n.g);

    // Step 2. The frame's profile; the goal ruled out by material.
    if (!set_profile(n, h, result)) return result;

    // Step 3. Transposition memory.
    const bool wants_keys = req && (req->sol_list || req->key_move);
    if (probe_memory(n, h, wants_keys, result)) return result;

    // Step 4. Pawn endings: a lower bound from the pawns' way to promotion.
    if ((n.profile & DIRECT_MATE) && n.g >= 2 && h < 2 &&
        b.fig_cnt[n.f][F_PAWN] == b.b_cnt[n.f] - 1) {
        const int nb = a2b_start(ctx.a2b_countdown, ctx.switches, ctx.stats, b, n.g, h);
        if (nb > h) {
            if (nb > n.g) {
                result = Verdict::fails_within(nb - 1);
                note_node(n, result);
                return result;
            }
            h = nb;
        }
    }

    // Step 5. Iterative deepening over the depth.
    n.mincant = h - 1;
    bool solved = false;
    for (; h <= n.g && !solved; ++h) {
        if (n.b.trace) ana_progress(*n.b.trace, h);

        // Step 6. The attacker's list for this depth.
        if (build_att_list(n, h, result)) return result;

        // Step 7. The tests armed for this iteration.
        arm_iteration_tests(n, h);
        const Mate2Scope m2_scope(n, h);
        if (split_wanted(n, h)) {
            if (split_iteration(n, h, solved, result)) return result;
        } else {
            // Step 8. Every attacker move: known failures, the filters, then
            // the move itself with every defence.  A request to stop ends the
            // node between two moves, before any result of a stopped child is
            // built upon: the keys found so far, else the failure at h - 1 that
            // the iterations before proved.  Below the root, idle threads
            // share the moves after one that fails.
            const bool may_share = split_attackers_allowed(n, h);
            for (Move* w = n.att.ml_first;; w = w->link) {
                if (stop_requested())
                    return solved ? Verdict::solved_in(h) : Verdict::fails_within(h - 1);
                if (!w) break;
                const int v = int(w - n.att.slots);
                if (n.cant[v] >= h) {
                    n.mincant = std::min<int>(n.mincant, n.cant[v]);
                    ++ctx.stats.mvskip[std::min(h, STAT_DEPTHS - 1)];
                    continue;
                }
                int s = 0;
                if (attacker_move_filters(n, *w, h, s) || !try_move(n, *w, v, h, s)) {
                    n.cant[v] = uint8_t(s);
                    n.mincant = std::min(n.mincant, s);
                    if (may_share && w->link && workers_idle() > 0) [[unlikely]] {
                        if (split_attackers(n, h, w->link, solved, result)) return result;
                        break;
                    }
                    continue;
                }
                // Step 9. A key.
                result = Verdict::solved_in(h);
                solved = true;
                if (ana_take_key(req, *w)) continue;  // more keys wanted
                note_node(n, result);
                return result;
            }
        }

        // Step 10. The end of the iteration.
        end_iteration(n, h, solved);
        if (req && ctx.sink.iteration_done) ctx.sink.iteration_done(h, n.g, solved);
        if ((n.profile & DEPTH_STATS) && opt.stats >= 1 && ctx.sink.depth_line)
            ctx.sink.depth_line(ctx.memory, ctx.acm_flags & ACM_USE, ctx.cost_done, h, job_time());
    }

    // Step 11. The result: every key at the last depth, or the depth proven
    // to fail.
    if (solved) return Verdict::solved_in(h - 1);
    if (n.mincant < h - 1) panic("depth %d, dep %d, mincant %d\n", n.g, h - 1, n.mincant);
    return Verdict::fails_within(n.mincant);
}
