// Help play, ply by ply.  Even ply counts go to the general recursion,
// which calls help_odd for the reply after each move it executes; odd ply
// counts are answered here, directly at the last ply.
#include "search/do_help.h"

#include <algorithm>
#include <cstdlib>

#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "board/move_exec.h"
#include "ground/options.h"
#include "ground/panic.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "search/do1self.h"
#include "search/do_ana.h"
#include "search/help_bound.h"
#include "search/help_screen.h"
#include "search/help_targets.h"
#include "search/search_stats.h"

namespace {

constexpr long E_HELP_SNOOP = 8;  // -e bit: probe the memory before each move

// Side s (to give the last move) can never bring the goal about with this
// material.
bool goal_impossible(const Board& b, int s, bool mate_goal) {
    const int o = s ^ 1;
    if (b.b_cnt[s] <= 1) return mate_goal || b.b_cnt[o] <= 1;
    // King and a lone minor piece cannot mate a bare king, not even with help.
    return mate_goal && b.b_cnt[s] == 2 && b.b_cnt[o] == 1 &&
           (b.fig_cnt[s][F_KNIGHT] != 0 || b.fig_cnt[s][F_BISHOP] != 0);
}

// What the memory knows about the position after m, with moves_after
// moves to go after it.  Sets e (the verdict of that position, in plies)
// and returns true when the stored fact settles the move.
bool snooped_answer(SearchContext& ctx, const Board& board, const Move& m, int moves_after,
                    PlyVerdict& e) {
    AcmNode* node = acm_snoop(*ctx.memory, board, m);
    ctx.stats.acm_lookups += 1.0;
    bool found = false;
    const Verdict known = node ? acm_verdict(*node) : Verdict();
    if (node && (ctx.acm_flags & ACM_TRUST) && known != Verdict()) {
        if (known.moves() == moves_after) {
            e = in_plies(known);
            acm_note_used(*ctx.memory, known);
            found = true;
        } else if (known.moves() > moves_after) {
            e = in_plies(Verdict::fails_within(known.failure_depth()));
            acm_note_used(*ctx.memory, Verdict::fails_within(moves_after));
            found = true;
        }
    }
    acm_release(*ctx.memory, node);
    return found;
}

// The goal bound is tried where few moves are left: there it prunes most
// often and every position it prunes saves a whole search.
constexpr int BOUND_MOST_MOVES = 3;
// After this many tests of a pair of budgets in a job, the bound is asked
// there only while it proves at least one position in BOUND_RATE_ONE (one
// move left: a position it proves saves little) or in BOUND_RATE_MORE.
constexpr uint32_t BOUND_TRIAL = 2048;
constexpr uint32_t BOUND_RATE_ONE = 8, BOUND_RATE_MORE = 32;

// Is the goal bound asked where the side giving the last move has m moves
// left and the other d?  Not with -i, not in a helpmate below a node with
// goal targets, and no longer where it has rarely proved anything in this
// job.
bool goal_bound_asked(const SearchContext& ctx, int m, int d) {
    if (!ctx.switches.help_goal || m > BOUND_MOST_MOVES) return false;
    // Below a node with a list of goal targets the node's own list answers
    // first, and the bound rarely proves more there.
    if ((ctx.job_flags & JF_MATE) && ctx.help_targets.parent) return false;
    const HelpBoundGauge& gauge = ctx.help_bound;
    const int pair = m + d - 2;
    const uint32_t rate = m == 1 ? BOUND_RATE_ONE : BOUND_RATE_MORE;
    return gauge.tests[pair] < BOUND_TRIAL || gauge.cuts[pair] * rate >= gauge.tests[pair];
}

// The goal bound at a node where side `mater` has m moves left and the
// other d: true when no goal can be reached.  Not at the node that is
// asked for keys.
bool goal_bound_fails(SearchContext& ctx, const Board& b, int mater, int m, int d,
                      const AnaRequest* req) {
    if (req || !goal_bound_asked(ctx, m, d)) return false;
    // What the material settles is left to the search, which knows it for
    // every depth.
    if (goal_impossible(b, mater, ctx.job_flags & JF_MATE)) return false;
    HelpBoundGauge& gauge = ctx.help_bound;
    const int pair = m + d - 2;
    ++gauge.tests[pair];
    ++ctx.stats.help_bound_tests;
    if (!goal_out_of_reach(ctx.help_cache, b, mater, m, d, ctx.job_flags & JF_MATE, &gauge.stale))
        return false;
    ++gauge.cuts[pair];
    ++ctx.stats.help_bound_cuts;
    return true;
}

// Goal targets are listed anew where the side giving the last move has at
// least TARGETS_LEAST_MOVES and at most TARGETS_MOST_MOVES moves left, at
// most TARGETS_MOST of them; below a node with a list its children filter
// it.  With fewer moves a search is small, and a list would often cost
// more than it saves.  Where lists have been given up TARGETS_TRIAL times
// at some m and none was made, the job stops trying.
constexpr int TARGETS_LEAST_MOVES = 3;
constexpr int TARGETS_MOST_MOVES = 8;
constexpr uint32_t TARGETS_MOST = 8192;
constexpr uint32_t TARGETS_TRIAL = 64;
// The work of one list, in placements tried, is at most TARGETS_WORK; the
// lists of a job together try at most TARGETS_WORK_RATE times the work
// the search has done (the context's work counter) plus a base for the
// moves left: TARGETS_WORK_BASE with 3, ten times as much for each move
// more, as a plain search of that many moves costs.  A job the search
// answers at once is not made to wait for its lists, and an iteration's
// list costs a fraction of what the next iteration would.
constexpr uint32_t TARGETS_WORK = 200000;
constexpr double TARGETS_WORK_BASE = 4000, TARGETS_WORK_RATE = 10;

double targets_work_base(int m) {
    double base = TARGETS_WORK_BASE;
    for (int i = TARGETS_LEAST_MOVES; i < m && base < TARGETS_WORK; ++i) base *= 10;
    return base;
}

// In a helpstalemate a node's list is asked for GAUGE_TRIAL times at each
// count of plies in a job (or until GAUGE_TRIAL_READ targets have been
// read or placements tried for it); after that, only where it pays.  With
// at most LAST_PLIES plies left (the stalemating side has one move left),
// while the cuts of the lists there would have saved more work than
// reading their targets costs: each cut saves one node (the mean work of
// a node of its plies, and the move to it), and GAUGE_READ targets read
// cost about one unit of work; there the goal bound and the screens settle
// most of what a list would, for less.  Higher up, where a cut saves far
// more and the lists below descend from these, while the lists there have
// cut at all.  Where lists stop, the nodes below lose theirs too.
constexpr uint32_t GAUGE_TRIAL = 2048;
constexpr double GAUGE_TRIAL_READ = 1 << 18, GAUGE_READ = 15;
constexpr int LAST_PLIES = 2;

bool in_trial(const HelpTargets::Gauge& g) {
    return g.asks < GAUGE_TRIAL && g.read < GAUGE_TRIAL_READ;
}

// Do the lists at `plies` plies and below save more than they cost?
bool lists_pay(const HelpTargets& ht, int plies) {
    double saved = 0, read = 0;
    for (int p = plies <= LAST_PLIES ? 0 : LAST_PLIES + 1; p <= plies; ++p) {
        const HelpTargets::Gauge& g = ht.gauge[p];
        saved += g.cuts * (1 + (g.nodes > 0 ? g.cost / g.nodes : 0));
        read += g.read;
    }
    return plies <= LAST_PLIES ? saved * GAUGE_READ >= read : saved > 0;
}

bool list_gauged(const SearchContext& ctx, int plies) {
    // A helpmate's lists are kept wherever they can be made.
    return (ctx.job_flags & JF_MATE) || !ctx.help_targets.gauge[plies].off;
}

// Books an ask at `plies`; the verdict is taken again as the trial ends
// and then every GAUGE_EVERY asks.
constexpr uint32_t GAUGE_EVERY = 64;
constexpr double RETRY_LEAST_NODES = 4096;
void list_asked(SearchContext& ctx, int plies, double read, bool cut) {
    if (ctx.job_flags & JF_MATE) return;  // not gauged
    HelpTargets& ht = ctx.help_targets;
    HelpTargets::Gauge& g = ht.gauge[plies];
    const bool trial = in_trial(g);
    ++g.asks;
    g.read += read;
    if (cut) g.cuts += 1;
    if (in_trial(g) || (!trial && g.asks % GAUGE_EVERY != 0) || lists_pay(ht, plies)) return;
    // Stopped: tried afresh once as many nodes again have been searched
    // there, since what the lists below it save is still being learned.
    g.off = true;
    g.retry = std::max(2 * g.nodes, g.nodes + RETRY_LEAST_NODES);
}

// The work of a node of `plies` plies that began with cost_done at cost0.
void node_searched(SearchContext& ctx, int plies, double cost0) {
    if (plies >= HelpTargets::LEVELS) return;
    HelpTargets::Gauge& g = ctx.help_targets.gauge[plies];
    g.nodes += 1;
    g.cost += ctx.cost_done - cost0;
    if (g.off && g.nodes >= g.retry) {
        g.off = false;
        g.asks = 0;
        g.read = g.cuts = 0;
    }
}

// Books a node's work to the gauge of its plies on every exit (a
// helpstalemate's: a helpmate's lists are not gauged).
struct NodeWork {
    SearchContext& ctx;
    int plies;
    double cost0;
    NodeWork(SearchContext& c, int p)
        : ctx(c), plies(c.job_flags & JF_MATE ? HelpTargets::LEVELS : p), cost0(c.cost_done) {}
    ~NodeWork() { node_searched(ctx, plies, cost0); }
    NodeWork(const NodeWork&) = delete;
    NodeWork& operator=(const NodeWork&) = delete;
};

// May this node hold a list of goal targets at all?
bool targets_asked(const SearchContext& ctx, const Board& b, int plies, int mater) {
    // What the material settles is left to the search, which knows it for
    // every depth.
    return ctx.switches.help_goal && plies < HelpTargets::LEVELS && list_gauged(ctx, plies) &&
           !goal_impossible(b, mater, ctx.job_flags & JF_MATE);
}

// The node's list of goal targets, filtered from its parent's or, where
// `fresh`, made anew, at the top of the context's arena; null where none
// holds (too many, no room, not asked for, or the job's work would not
// yet allow a new list: then `later` is set).  An empty list settles the
// node, the one asked for keys too: the verdict must not depend on
// whether keys are asked.
const TargetList* node_targets(SearchContext& ctx, const Board& b, int plies, int mater, int m,
                               int d, bool fresh, bool ready = false, bool* later = nullptr) {
    HelpTargets& ht = ctx.help_targets;
    if (ready) {
        // The parent's list after the move, made before the move was made.
        TargetList& mine = ht.level[plies];
        mine = {ht.arena + ht.top, ht.prepared.count};
        ++ctx.stats.help_target_nodes;
        return &mine;
    }
    if (!ht.parent && (!fresh || m < TARGETS_LEAST_MOVES || m > TARGETS_MOST_MOVES ||
                       (ht.given_up[m] >= TARGETS_TRIAL && ht.made[m] == 0)))
        return nullptr;
    if (!ht.arena) {
        ht.arena = static_cast<GoalTarget*>(std::malloc(HelpTargets::ARENA * sizeof(GoalTarget)));
        if (!ht.arena) return nullptr;
    }
    const uint32_t room = HelpTargets::ARENA - ht.top;
    GoalTarget* out = ht.arena + ht.top;
    TargetList& mine = ht.level[plies];
    if (ht.parent) {
        if (ht.parent->count > room) return nullptr;
        mine = {out, goal_targets_filter(b, mater, m, d, *ht.parent, out, ht.checks)};
        list_asked(ctx, plies, ht.parent->count, mine.count == 0);
    } else {
        const double allowed =
            targets_work_base(m) + TARGETS_WORK_RATE * (ctx.cost_done - ht.cost0) - ht.spent;
        if (allowed < TARGETS_WORK_BASE / 2) {
            if (later) *later = true;
            return nullptr;
        }
        uint32_t work = allowed < TARGETS_WORK ? uint32_t(allowed) : TARGETS_WORK;
        const uint32_t limit = work;
        const long n = goal_targets_make(b, mater, m, d, ctx.job_flags & JF_MATE, out,
                                         std::min(room, TARGETS_MOST), work, ht.checks);
        ht.spent += work;
        list_asked(ctx, plies, work, n == 0);
        if (n < 0) {
            if (limit < TARGETS_WORK && later) *later = true;
            if (limit == TARGETS_WORK) ++ht.given_up[m];
            return nullptr;
        }
        ++ht.made[m];
        mine = {out, uint32_t(n)};
    }
    ++ctx.stats.help_target_nodes;
    if (mine.count == 0) ++ctx.stats.help_target_cuts;
    return &mine;
}

// Is the list made before the move that led here this node's?  Taken or
// dropped at the first entry of a node, so that no other node takes it.
bool take_prepared(SearchContext& ctx, const Board& b) {
    HelpTargets::Prepared& p = ctx.help_targets.prepared;
    if (!p.board) return false;
    const bool mine = p.board == &b && p.depth == moves_made(b) && b.b_f[p.from].f_c == C_EMPTY &&
                      b.b_f[p.to].f_f == p.fig;
    p.board = nullptr;
    return mine;
}

// What the children of a node see while it searches: its list, kept on
// the arena, or the list it may still make (HelpTargets::pending).
struct TargetScope {
    HelpTargets& targets;
    const TargetList* saved;
    uint32_t saved_top;
    HelpTargets::Pending saved_pending;
    TargetScope(HelpTargets& t, const TargetList* mine, HelpTargets::Pending pending = {})
        : targets(t), saved(t.parent), saved_top(t.top), saved_pending(t.pending) {
        t.parent = mine;
        t.pending = pending;
        if (mine) t.top = uint32_t(mine->first + mine->count - t.arena);
    }
    ~TargetScope() {
        targets.parent = saved;
        targets.top = saved_top;
        targets.pending = saved_pending;
    }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;
};

}  // namespace

const TargetList* help_targets_for_moves(SearchContext& ctx, const Board& b, int h) {
    HelpTargets& ht = ctx.help_targets;
    const HelpTargets::Pending p = ht.pending;
    if (ht.parent || p.board != &b || h < TARGETS_LEAST_MOVES || h <= p.tried) return ht.parent;
    ht.pending.tried = h;
    bool later = false;
    const TargetList* mine = node_targets(ctx, b, p.plies, p.mater, p.m, p.d, true, false, &later);
    // Asked again in the next iteration (once in each) where the job's
    // work did not allow the list yet.
    if (!later) ht.pending = {};
    if (mine) {
        ht.parent = mine;
        ht.top = uint32_t(mine->first + mine->count - ht.arena);
    }
    return mine;
}

bool help_targets_skip_move(SearchContext& ctx, const Board& b, const TargetList& list, int mater,
                            const Move& w, int m, int d) {
    HelpTargets& ht = ctx.help_targets;
    if (list.count > HelpTargets::ARENA - ht.top || !list_gauged(ctx, m + d)) return false;
    const long n = goal_targets_after(b, list, mater, w, m, d, ht.arena + ht.top, ht.checks);
    if (n >= 0) list_asked(ctx, m + d, list.count, n == 0);
    if (n == 0) {
        ++ctx.stats.help_target_skips;
        return true;
    }
    if (n > 0) ht.prepared = {&b, moves_made(b) + 1, w.m_from, w.m_to, w.m_fig, uint32_t(n)};
    return false;
}

PlyVerdict do_help(SearchContext& ctx, Board& b, int plies, Movelist* sol, Move* key) {
    if (!(ctx.job_flags & JF_HELP)) panic("jobtype %d", ctx.jobtype);
    if (plies <= 0) return in_plies(do0goal(ctx, b, sol, key));
    AnaRequest request{sol, key, nullptr};
    const AnaRequest* req = (sol || key) ? &request : nullptr;
    return (plies & 1) ? help_odd(ctx, b, plies, req) : help_even(ctx, b, plies, req);
}

PlyVerdict help_even(SearchContext& ctx, Board& b, int plies, const AnaRequest* req) {
    const NodeWork work(ctx, plies);
    const bool ready = take_prepared(ctx, b);
    if (goal_bound_fails(ctx, b, b.tomove ^ 1, plies / 2, plies / 2, req))
        return PlyVerdict::fails_within(plies);
    // A node whose parent has no list makes its own only once an iteration
    // of its analysis is deep enough (help_targets_for_moves): most jobs and
    // most nodes are answered by the shallow iterations.
    const int mater = b.tomove ^ 1, m = plies / 2;
    const bool asked = targets_asked(ctx, b, plies, mater);
    const TargetList* targets =
        asked ? node_targets(ctx, b, plies, mater, m, m, false, ready) : nullptr;
    if (targets && targets->count == 0) {
        if (req && req->sol_list) ml_clear(*req->sol_list);
        return PlyVerdict::fails_within(plies);
    }
    HelpTargets::Pending pending;
    if (asked && !targets && !ctx.help_targets.parent) pending = {&b, plies, mater, m, m};
    TargetScope scope(ctx.help_targets, targets, pending);
    Verdict r = do_ana(ctx, b, plies / 2, req);
    if (!r.solved() && r.moves() >= 32) r = Verdict::fails_within(31);
    return in_plies(r);
}

PlyVerdict help_odd(SearchContext& ctx, Board& b, int plies, const AnaRequest* req) {
    const NodeWork work(ctx, plies);
    const bool ready = take_prepared(ctx, b);
    const int p = plies;
    Movelist* sol = req ? req->sol_list : nullptr;
    if (sol) ml_clear(*sol);
    const bool mate_goal = ctx.job_flags & JF_MATE;
    if (goal_impossible(b, b.tomove, mate_goal)) return PlyVerdict::never();
    if (p >= 3 && goal_bound_fails(ctx, b, b.tomove, (p + 1) / 2, (p - 1) / 2, req)) {
        ctx.cost_done += 1;
        return PlyVerdict::fails_within(p);
    }
    const TargetList* targets =
        p >= 3 && targets_asked(ctx, b, p, b.tomove)
            ? node_targets(ctx, b, p, b.tomove, (p + 1) / 2, (p - 1) / 2, true, ready)
            : nullptr;
    if (targets && targets->count == 0) {
        ctx.cost_done += 1;
        return PlyVerdict::fails_within(p);
    }
    TargetScope scope(ctx.help_targets, targets);

    int m = NEVER;  // smallest failure bound (plies) among the moves tried
    double cost = 2;
    PlyVerdict result = PlyVerdict::fails_within(p);
    // At a helpstalemate's last ply the pieces that can still move are read
    // first: when no move can touch all of them, nothing is generated.
    MobileScreen mobile;
    mobile.units = 0;
    if (p == 1 && !mate_goal && ctx.switches.help_goal) {
        mobile_screen_prepare(mobile, b);
        if (mobile_screen_settles(mobile, b)) {
            ++ctx.stats.help_screened;
            ctx.cost_done += 1;
            return PlyVerdict::fails_within(1);
        }
    }
    Movelist moves;
    bool searched = false;
    if (mate_goal && p == 1) {
        // Only a mate candidate can give mate with the last ply.
        searched = move1gen(b, moves) != 0;
    } else {
        searched = move_gen(b, &moves) != 0;
        if (!searched) result = PlyVerdict::never();
    }

    if (searched) {
        const bool probe = (opt.e_level & E_HELP_SNOOP) && p >= 3 && (ctx.acm_flags & ACM_USE);
        // The position after each move is looked up in the memory first
        // thing: its slots can load while the move is executed.  Not where
        // the goal bound is asked after the move: it settles many of those
        // positions before the memory is asked, and the load is wasted.
        const bool prefetch =
            p >= 3 && (ctx.acm_flags & ACM_USE) && !goal_bound_asked(ctx, (p - 1) / 2, (p - 1) / 2);
        const int other = b.tomove ^ 1;
        for (Move* w = moves.ml_first; w; w = w->link) {
            PlyVerdict e;
            bool known = false;
            if (probe) {
                cost += 1;
                known = snooped_answer(ctx, b, *w, (p - 1) / 2, e);
            }
            if (mobile.units && mobile_screen_skips(mobile, b, *w)) {
                ++ctx.stats.help_screened;
                known = true;  // e fails within 0: no stalemate
            }
            if (!known && targets &&
                help_targets_skip_move(ctx, b, *targets, b.tomove, *w, (p - 1) / 2, (p - 1) / 2)) {
                e = PlyVerdict::fails_within(p - 1);
                known = true;
            }
            if (!known) {
                if (prefetch) acm_prefetch_after(*ctx.memory, b, *w);
                move_exec(b, *w);
                cost += 1;
                count_def_exec(ctx.stats, (p + 1) / 2);
                if (p >= 3) {
                    e = help_even(ctx, b, p - 1, nullptr);
                } else if (in_check(b, other) != mate_goal) {
                    e = PlyVerdict();
                } else {
                    cost += 1;
                    e = move_gen(b, nullptr) ? PlyVerdict() : PlyVerdict::solved_in(0);
                }
                move_undo(b);
            }
            if (e.solved()) {
                result = PlyVerdict::solved_in(e.plies() + 1);
                if (!req) {
                    ctx.cost_done += cost;
                    return result;
                }
                if (req->key_move) {
                    *req->key_move = *w;
                    req->key_move->link = nullptr;
                }
                if (!sol) {
                    ctx.cost_done += cost;
                    return result;
                }
                *sol->ml_end++ = *w;
                continue;
            }
            m = std::min(m, e.plies());
        }
        if (!result.solved() && p >= 3) {
            // Failure of an odd-ply position is proven for an odd number of
            // plies; 63 plies stand for never.
            int bound = std::min(m + 1, NEVER);
            if (bound % 2 == 0) --bound;
            if (bound > p) result = PlyVerdict::fails_within(bound);
        }
        if (sol) ml_relink(*sol);
    }
    ctx.cost_done += cost;
    return result;
}
