// The goal targets of help play: the goal positions a helpmate (a
// helpstalemate) may still end in, each as the few facts that make D's
// king mated (boxed in), kept in a list that each move along the search
// path filters.
//
// M is the side that gives the last move, D the side that is mated or
// stalemated; m and d are the moves each has left.  A target holds the
// square k of D's king, the pieces of M that take its squares (each by its
// index, with the square and figure it ends on: for a mate the checker,
// then one piece for each flight that needs one) and the flights that D's
// own pieces must fill.  Every real goal contains one: take a piece that
// checks, then for the first flight not yet taken a piece of M that
// attacks it in the goal or the D piece that stands there, and so on; a
// stalemate needs every flight taken, with no check asked.  The attacks of
// a target are counted with only its own pieces in the way, so they are
// never fewer than those of the real position.  A target is alive while
// its pieces can still reach their squares (empty-board distances,
// search/goal_distance.h) within m moves, and D's king its square plus a D
// piece of its own on each blocked flight within d: a position whose list
// holds no live target cannot reach the goal in time.  A list is made
// once, where the moves left are few enough, and then only filtered down
// the path; where the targets would be too many, none is made and the
// plain search goes on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "board/board.h"

constexpr int TARGET_PIECES = 6;  // the most pieces of M one target names

struct GoalTarget {
    uint64_t blocked;              // flights a D piece must stand on (0 = a1)
    int8_t king;                   // D's king's square
    int8_t count;                  // pieces named
    int8_t idx[TARGET_PIECES];     // their piece indices
    int8_t square[TARGET_PIECES];  // the squares they end on
    int8_t unit[TARGET_PIECES];    // and their units (a pawn may promote)
    // The moves the target needs from the node whose list holds it: M's,
    // D's and of them the king's walk.
    int8_t cost_m, cost_d, walk;
    // A mate's target (its first piece checks), else a stalemate's; and
    // what the node's pieces leave its check, kept for the moves of the
    // other side, which do not change it: whether D's pieces answer it
    // (bits of GOAL_*), and the squares of D's men that answer it from
    // where they stand (GOAL_EMPTY_READ: read with the squares that stay
    // empty, which a move of D's may change; GOAL_M_READ: and one of them
    // within the reach of a man of M's, whose moves may change it too).
    uint8_t flags;
    uint64_t answerers;
};
constexpr uint8_t GOAL_MATE = 1, GOAL_ANSWERED = 2, GOAL_SECOND_KNOWN = 4, GOAL_SECOND = 8,
                  GOAL_EMPTY_READ = 16, GOAL_M_READ = 32;

// A list: a run of targets in a context's arena.
struct TargetList {
    const GoalTarget* first;
    uint32_t count;
};

// The tests of the mate targets' checks in one job: how many were asked,
// how many lists they alone left empty, and the tests passed over since
// they stopped paying (help_targets.cpp says when they are asked).  A
// new job starts them again.
struct TargetCheckGauge {
    uint32_t tests = 0, cuts = 0, passed = 0;
};

// Lists the goal targets (mate: for a mate, else for a stalemate) of the
// board for side `mater` with m and d moves
// left into out[0..room), trying at most `work` placements of a piece; the
// work done is left there.  The count, or -1 when there would be more than
// room or more work: then no list holds.  Each of these functions books
// its tests of the checks in the job's gauge.
long goal_targets_make(const Board& b, int mater, int m, int d, bool mate, GoalTarget* out,
                       size_t room, uint32_t& work, TargetCheckGauge& gauge);

// The targets of `in` still alive on the board with m and d moves left,
// into out (room for in.count, and not overlapping in); their count.
uint32_t goal_targets_filter(const Board& b, int mater, int m, int d, const TargetList& in,
                             GoalTarget* out, TargetCheckGauge& gauge);

// The targets of `list` (the node's own) still alive after move w of the
// side to move with m and d moves left, into out (room for list.count,
// not overlapping it), with their costs after the move: the list the
// child's filter would make.  Their count (none: the move need not be
// played), or -1 where the move is not judged so: a capture and M's
// promotions, which may leave a material that never mates, where the
// search proves more than the targets can, and castling, which moves two
// pieces.  The board is the one before the move; it is only read.
long goal_targets_after(const Board& b, const TargetList& list, int mater, const Move& w, int m,
                        int d, GoalTarget* out, TargetCheckGauge& gauge);

// The lists along the search path of one context, one after the other in
// an arena: `parent` is the list of the node whose moves are being
// searched (null where none holds) and `top` the end of the lists in use.
// A list that does not fit is not made.  The gauge counts the lists made
// and given up per m, so that a job where they are always too many stops
// asking.
struct HelpTargets {
    static constexpr uint32_t ARENA = 1u << 17;  // targets
    static constexpr int LEVELS = 64;
    GoalTarget* arena = nullptr;
    uint32_t top = 0;
    TargetList level[LEVELS] = {};
    const TargetList* parent = nullptr;
    // A list the node being searched has left to make until it is worth
    // it: its board, plies and budgets (board null: none), and the depth of
    // the iteration that last tried.
    struct Pending {
        const Board* board = nullptr;
        int plies = 0, mater = 0, m = 0, d = 0, tried = 0;
    } pending;
    // The list of the child about to be searched, made by
    // goal_targets_after at the top of the arena before its move: the
    // board, its moves made and the move that leads to the child (whose
    // first entry takes it or drops it).
    struct Prepared {
        const Board* board = nullptr;
        int depth = 0;
        int16_t from = 0, to = 0;
        int8_t fig = 0;
        uint32_t count = 0;
    } prepared;
    uint32_t made[LEVELS] = {}, given_up[LEVELS] = {};
    // By the plies of the node a list is for (the moves both sides have
    // left): how often one was asked for (made, filtered, or judged before
    // a move that leads there), the targets read doing it and how often it
    // held none; and the nodes searched with that many plies and their
    // work (the context's counter).  A list is kept where its cuts save
    // more than it costs (off: no longer, until `retry` nodes).
    struct Gauge {
        uint32_t asks = 0;
        double read = 0, cuts = 0, nodes = 0, cost = 0, retry = 0;
        bool off = false;
    } gauge[LEVELS];
    // The job's tests of the mate targets' checks.
    TargetCheckGauge checks;
    // The work of the job's lists so far (placements tried), and the work
    // counter of the search context where the job began.
    double spent = 0, cost0 = 0;

    HelpTargets() = default;
    HelpTargets(const HelpTargets&) = delete;
    HelpTargets& operator=(const HelpTargets&) = delete;
    ~HelpTargets() { std::free(arena); }

    // The gauges start again with each job; the lists of the path are
    // always taken back as the search returns.
    void new_job(double cost_done) {
        spent = 0;
        cost0 = cost_done;
        for (int m = 0; m < LEVELS; ++m) {
            made[m] = given_up[m] = 0;
            gauge[m] = {};
        }
        checks = {};
    }
};
