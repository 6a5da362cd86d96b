#include "frame/driver.h"

#include <climits>
#include <cstdio>

#include "acm/acm.h"
#include "acm/acm_stats.h"
#include "acm/acm_table.h"
#include "board/move_exec.h"
#include "board/names.h"
#include "board/position_output.h"
#include "board/verify.h"
#include "frame/acm_decision.h"
#include "frame/progress.h"
#include "ground/clock.h"
#include "ground/options.h"
#include "ground/stdout_check.h"
#include "ground/stop.h"
#include "input/epd.h"
#include "input/job.h"
#include "input/reader.h"
#include "input/setup_check.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "output/pv.h"
#include "output/report.h"
#include "output/solution_tree.h"
#include "search/ana.h"
#include "search/dispatch.h"
#include "search/ordering.h"
#include "search/refu_tab.h"
#include "stats/depth_line.h"
#include "stats/movegen_test.h"
#include "stats/stats_report.h"
#include "stats/tree_width.h"

namespace {

// The driver's refutation table, reused by every job.
RefuTab job_refu;

// The printers play moves, and search again, to find their texts; those
// moves are not the analysis's, so they play them on a copy of the
// position that is not traced.  The copy counts into the same counters
// and plays on in the position's history, from the moves made so far; the
// printer takes its moves back before the position moves again.
struct UntracedBoard {
    Board b;
    explicit UntracedBoard(const Board& src) : b(src) {
        b.trace = nullptr;
        b.history = src.history;
    }
};

// Number options are longs; depths and ply counts are ints.  Values beyond
// int saturate, so that an absurd -z still reads as too deep.
int clamp_int(long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

}  // namespace

namespace {

// The threads of a job's search: those of -j, but one where the search
// prints as it goes (the trace, the debug checks, -e, the proven positions
// of -p), which only one thread can print in order.
int search_workers() {
    if (opt.trace || opt.debug || opt.special_debug || opt.e_level || opt.ppp_level) return 1;
    return opt.workers;
}

}  // namespace

void process_file(const char* name) {
    int d0 = clamp_int(opt.depth_override > 0 ? opt.depth_override : opt.default_depth);
    Board board;
    Movelist sol;
    ml_clear(sol);
    EpdRecord epd_rec;
    epd_clear(epd_rec);
    EpdRecord* epd = &epd_rec;
    // One context for the run: the filters' state is per job, the trace
    // countdown of the pawn-ending bound and the execution trace run on
    // from job to job.
    ExecTrace trace;
    trace.level = opt.trace;
    AcmMemory memory;  // allocated by the first job that uses it
    SearchContext ctx;
    ctx.memory = &memory;
    ctx.sink.depth_line = stats_depth_line;
    ctx.workers = search_workers();
    SearchThreads* threads = search_threads_make(ctx.workers);
    ctx.threads = threads;
    if (opt.trace != 0) ctx.trace = &trace;
    ctx.switches.help_goal = opt.help_goal;
    search_context_attach(ctx, board);
    input_open(name);
    for (;;) {
        int depth = read_job(board, epd, d0);
        if (depth == 0) break;
        if (opt.depth_override > 0) depth = d0;

        if (opt.check_only) {
            if (opt.bulk == 0) std::printf("Checking board ...\n");
            if (setup_check(board)) {
                board_verify(board, CheckPoint::CheckOnly, false);
                if (opt.bulk == 0) std::printf("Board is OK.\n");
            }
            continue;
        }
        if (!setup_check(board)) continue;

        if (opt.debug > 0) board_verify(board, CheckPoint::BeforeJob, true);
        search_context_begin_job(ctx, job.jobtype,
                                 acm_decide(opt.adaptive_memory, job.jobtype, depth));
        if (ctx.acm_flags & ACM_USE) acm_prepare_job(memory);

        if (opt.gen_test) {
            movegen_test(board, sol);
        } else if (opt.tree_width != 0) {
            tree_width(board, clamp_int(opt.tree_width));
        } else if (depth <= MAX_DEPTH) {
            job_run(ctx, board, depth, epd, sol);
        } else {
            std::printf("depth %d is too large (max %d)%s\n", depth, MAX_DEPTH, input_record_tag());
        }
        stdout_flush_checked();
        if (opt.debug > 0) board_verify(board, CheckPoint::AfterJob, true);
    }
    search_threads_free(threads);
}

void job_run(SearchContext& ctx, Board& b, int n, EpdRecord* e, Movelist& sol) {
    if (opt.defender_first)
        job.ana_mode = AM_AFTER;
    else if (job.ana_mode == 0)
        job.ana_mode = AM_ATTACK;

    if (ctx.jobtype < 0 || ctx.jobtype > 5) {
        std::printf("Cannot yet do %s jobs.\n", job_type_name(ctx.jobtype));
        return;
    }

    bool with_refu = !opt.refu_suppress && !(ctx.job_flags & JF_HELP);
    JobRun r = {n, &sol,           nullptr, with_refu ? &job_refu : nullptr, e, Verdict(),
                0, ctx.moves.exec, 0};

    if (opt.bulk == 0) {
        piece_list(b);
        fen_line(b);
        std::printf("analysing (%s in %d moves)", job_type_name(ctx.jobtype), n);
        if (opt.restrict_level < 63) std::printf(" [restriction level %d]", opt.restrict_level);
        std::printf(":\n");
        std::fflush(stdout);
    }
    job_clock_start();
    const StopSignalsCaught stop_signals;
    job_analyse(ctx, b, r);
}

// ---------------------------------------------------------------------------
// job_analyse: the analyses and their reports.
// ---------------------------------------------------------------------------
namespace {

// "+%10.0f" line of the execution trace after an analysis.
void analysis_trace_line(ExecTrace* t) {
    if (t && t->nest < t->level) {
        std::printf("+%10.0f\n", trace_cost_growth(*t));
        std::fflush(stdout);
    }
}

// Bulk mode: the EPD line of a solved analysis of r, with the principal
// variation from its first key (the defender's first move for the
// defender's question) and the attacker's keys as "bm".  With timing the
// job's time is taken for it.
void bulk_line(SearchContext& ctx, Board& b, JobRun& r, const ResultReport& rep, bool timing) {
    r.moves_used = double(uint32_t(ctx.moves.exec - r.moves_start));
    const Move* first = rep.sol_list && rep.sol_list->ml_first      ? rep.sol_list->ml_first
                        : rep.key_move && rep.key_move->m_from >= 0 ? rep.key_move
                                                                    : nullptr;
    char pv[1024];
    UntracedBoard quiet(b);
    pv_build(ctx, quiet.b, rep.result.moves(), rep.defender, first, pv, sizeof pv);
    if (timing) r.time = job_time();
    if (!r.epd) return;
    epd_note_result(*r.epd, !rep.defender, rep.result.moves(), pv, r.time, r.moves_used);
    if (!rep.defender && rep.sol_list) {
        char keys[EPD_TEXT_MAX + 1];
        movelist_san_text(b, *rep.sol_list, keys, sizeof keys);
        epd_note_keys(*r.epd, keys);
    }
    epd_write(*r.epd);
    std::fflush(stdout);
}

// What follows every analysis: in bulk mode the EPD line of a solved
// result, then the report (the verdict outside bulk mode, the refutation
// table, with print_tree the solution tree).
void publish_result(SearchContext& ctx, Board& b, JobRun& r, const ResultReport& rep,
                    const char* prefix, bool timing, bool print_tree) {
    if (opt.bulk > 0 && rep.result.solved()) bulk_line(ctx, b, r, rep, timing);
    UntracedBoard quiet(b);
    report_result(ctx, quiet.b, rep, prefix, print_tree);
}

// Readies the run's memory for an analysis of a job that uses it.
void prepare_memory(SearchContext& ctx) {
    if (ctx.acm_flags & ACM_USE) acm_init_job(*ctx.memory, ctx.acm_flags, ctx.jobtype);
}

void refu_clear(RefuTab* t) {
    if (t) t->n_refu = t->n_solu = 0;
}

// The stopped analysis of r: what it proved, then the end of the run.
[[noreturn]] void stop_analysis(const SearchContext& ctx, const JobRun& r, Verdict result,
                                const char* prefix) {
    report_interrupted(ctx, r, result, prefix);
    if (opt.bulk == 0) time_report("Time", job_time());
    stop_exit();
}

[[noreturn]] void stop_defence(const JobRun& r, int n, int done, int lost, int count) {
    report_interrupted_defence(r, n, done, lost, count);
    if (opt.bulk == 0) time_report("Time", job_time());
    stop_exit();
}

// Does the side to move lose whatever it plays, within n moves of the
// opponent?  Returns the verdict; S receives all first moves when lost.
Verdict defender_analysis(SearchContext& ctx, Board& b, JobRun& r, int n) {
    prepare_memory(ctx);
    // The per-move questions ask for one key only.  Their outcomes go into
    // the job's table as "lost" (with the attacker's key) and "safe" (the
    // escapes), so that the printed table shows how each move fares.
    Move r2_key{};
    refu_clear(r.refu);
    if (r.sol_list) ml_clear(*r.sol_list);
    Movelist escapes;
    Movelist firsts;
    ml_clear(escapes);

    Verdict result;
    if (!move_gen(b, &firsts)) {
        const bool mate_goal = ctx.job_flags & JF_MATE;
        result = !(ctx.job_flags & JF_FIRST_TARGET) && in_check(b, b.tomove) == mate_goal
                     ? Verdict::solved_in(0)
                     : Verdict::never();
    } else {
        if (ctx.trace) trace_reset_level(*ctx.trace);
        result = Verdict::solved_in(0);
        ml_ck_attr(b, firsts);
        if (opt.answer_heuristic) order_att_moves(n + 1, b, firsts);
        const ProgressScope progress(ctx, n);
        const ExactAnswers printed(ctx);  // each move's answer goes into the table
        const int count = ml_count(firsts);
        int done = 0, lost = 0;
        for (Move* m = firsts.ml_first; m; m = m->link) {
            r2_key.m_from = -1;
            progress_first_move(done + 1, count, move_san(b, *m), lost);
            move_exec(b, *m);
            const Verdict rr = ana_dispatch(ctx, b, n, nullptr, &r2_key, nullptr);
            move_undo(b);
            // A stopped analysis of this move proves less than it says.
            if (stop_requested()) stop_defence(r, n, done, lost, count);
            ++done;
            if (rr.solved()) ++lost;
            if (rr.solved())
                refu_note_lost(r.refu, m, r2_key.m_from >= 0 ? &r2_key : nullptr, rr);
            else
                solu_note(r.refu, m, nullptr, rr, 1);
            if (!rr.solved()) {
                result = rr;
                *escapes.ml_end++ = *m;
                if (opt.bulk > 0) break;
            } else if (ml_count(escapes) == 0 && rr.moves() > result.moves()) {
                result = rr;
            }
        }
        ml_relink(escapes);
    }
    r.time = job_time();
    analysis_trace_line(ctx.trace);
    if (result.solved() && r.sol_list) ml_copy(&firsts, *r.sol_list);
    publish_result(ctx, b, r, {result, true, r.sol_list, nullptr, &escapes, r.refu}, "", true,
                   false);
    return result;
}

}  // namespace

void analyse_and_report(SearchContext& ctx, Board& b, JobRun& r, const char* prefix,
                        bool print_tree) {
    refu_clear(r.refu);
    {
        const ProgressScope progress(ctx, r.depth);
        r.result = ana_job(ctx, b, r.depth, r.sol_list, r.key_move, r.refu);
    }
    if (stop_requested()) stop_analysis(ctx, r, r.result, prefix);
    // The analysis may run below the first traced move (-x), so its cost line
    // ends the trace whatever the nesting level.
    if (ctx.trace) std::printf("+%10.0f\n", trace_cost_growth(*ctx.trace));
    publish_result(ctx, b, r, {r.result, false, r.sol_list, r.key_move, nullptr, r.refu}, prefix,
                   false, print_tree);
}

namespace {

// The position after each legal first move, analysed and reported for the
// side then to move.
void after_each_first_move(SearchContext& ctx, Board& b, JobRun& r) {
    JobRun each = r;
    each.epd = nullptr;
    EpdRecord derived;  // bulk mode: the record of the position after the move
    if (ctx.trace) trace_reset_level(*ctx.trace);
    Movelist firsts;
    move_gen(b, &firsts);
    ml_ck_attr(b, firsts);
    for (const Move* m = firsts.ml_first; m; m = m->link) {
        if (opt.bulk == 0) {
            std::printf("After ");
            move_print_long(b, *m);
            std::printf(" ...\n");
            std::fflush(stdout);
        } else {
            epd_derive(r.epd, move_san(b, *m), &derived);
            each.epd = &derived;
        }
        move_exec(b, *m);
        each.moves_start = ctx.moves.exec;
        each.moves_used = 0;
        if (opt.bulk > 0)
            fen_fields(b, derived.e_board, derived.e_tomove, derived.e_castle, derived.e_ep);
        analyse_and_report(ctx, b, each, "\t", true);
        move_undo(b);
        r.moves_used += each.moves_used;
    }
    r.time = job_time();
    analysis_trace_line(ctx.trace);
}

}  // namespace

void job_analyse(SearchContext& ctx, Board& b, JobRun& r) {
    int n = r.depth;
    bool analysed = false;  // attacker or defender analysis ran
    bool defended = false;  // the defender analysis ran

    if (job.ana_mode & AM_ATTACK) {
        analysed = true;
        prepare_memory(ctx);
        refu_clear(r.refu);
        {
            const ProgressScope progress(ctx, n);
            r.result = ana_job(ctx, b, n, r.sol_list, nullptr, r.refu);
        }
        if (stop_requested()) stop_analysis(ctx, r, r.result, "");
        r.time = job_time();
        analysis_trace_line(ctx.trace);
        publish_result(ctx, b, r, {r.result, false, r.sol_list, nullptr, nullptr, r.refu}, "", true,
                       false);
    }

    if (!(analysed && r.result.solved() && (job.ana_mode & AM_STOP))) {
        if ((job.ana_mode & AM_SHORTEN) && n >= 2) --n;
        if (job.ana_mode & AM_DEFEND) {
            analysed = defended = true;
            r.result = defender_analysis(ctx, b, r, n);
        } else if (job.ana_mode & AM_AFTER) {
            prepare_memory(ctx);
            after_each_first_move(ctx, b, r);
        }
    }

    if (opt.bulk == 0) {
        time_report("Time", r.time);
        std::fflush(stdout);
    }

    if (opt.stats >= 1)
        stats_depth_line(ctx.memory, ctx.acm_flags & ACM_USE, ctx.cost_done, r.depth, r.time);
    stats_search_block(ctx, true);
    if (ctx.acm_flags & ACM_USE) acm_print_stats(*ctx.memory, r.time, ctx.cost_done);
    stats_generator_block(ctx, true);
    stats_mate_gen_block(ctx, true);
    stats_executed_block(ctx, true);
    stats_heuristic_block(ctx, true);
    fac_reset(ctx.fac);  // the remembered defence belongs to the analyses just reported

    if (!analysed || !r.result.solved() || !r.sol_list) return;
    UntracedBoard quiet(b);
    if (solution_tree_print(ctx, quiet.b, r.result.moves(), defended, *r.sol_list)) {
        time_report("Total Time", job_time());
        std::fflush(stdout);
        stats_report(ctx, false);  // what the tree's searches counted
    }
    // Stopped after the verdict: what it says stands, the run ends here.
    if (stop_requested()) stop_exit();
}
