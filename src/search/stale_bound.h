// The stalemate side of the goal bound in help play: what a stalemate asks
// of the stalemated side's (D's) men besides its king, counted in the moves
// of each side.
//
// In the goal every man of D is without a legal move.  A figure that can
// move now ends captured, or on a square it reaches pinned to its king on k
// (only from a line through k on which it does not move: a knight from any
// line, a bishop from a rank or file, a rook from a diagonal, never a
// queen), or with every first step held by a man of D.  A square of those
// not held by D now needs a man of D that ends its moves there, other than
// the king (whose last step ends on k).  A figure that can do neither
// within the moves D's king walk leaves over must be captured: a move of
// M's (the other side's) each, since a move captures one man, and M must
// reach a square the figure may stand on.  If no piece of M can stand on
// its square within M's moves, a figure that cannot stay where it is must
// move, and that takes a move of D's that is no king move and moves no
// other such figure.
//
// A pawn of D that can push must end blocked, captured, promoted or
// pinned; a pin holds a push only from the king's rank or a diagonal
// (pinned along its file a pawn still pushes), and only where M owns a
// line piece of that kind (or a pawn that may promote to one).  Each such
// pawn is stopped either by D alone (its own moves to where a pin may hold
// it, where the square in front is k or held by a man now, or where it
// promotes to a figure that can stay as above, or one more move of a
// figure of D's ending in front of it), or by a move of M's after some
// moves of its own: M captures it (or its new figure) or a man of M's ends
// in front of it.  Its own moves are its own, and a man ending in front of
// it ends on a square no other such pawn needs, so D's moves for all of
// them add up; M's are captures of different men, or the first move onto
// a square in front after it was last empty, which is no capture, so they
// add up too, and with the captures of the figures.  D's king stops one
// only with a last step onto k, and the pawn k stands in front of is left
// out.  M's moves go to the pawns where they save D the most.
//
// Each count of D's is compared with the moves of D that the walk of its
// king to k leaves over, each count of M's with M's moves; every distance
// is an empty-board distance (search/goal_distance.h), so no count is
// ever too high.
#pragma once
#include "board/board.h"
#include "search/goal_distance.h"

// What the stale bound reads of a position, once for every square k.
struct StaleNeeds {
    int sufferer;                    // D's colour
    int figures;                     // figures of D that can move
    int8_t square[16];               // their squares (0 = a1)
    int8_t fig[16];                  // and figures
    Bits64 open[16];                 // their first steps not held by D now
    Bits64 far_figures;              // those of their squares no piece of M can stand on
    Bits64 pushers;                  // pawns of D that can push
    int ep_square;                   // the one M may take e.p., or -1
    Bits64 m_stands;                 // squares M can stand on within its moves
    Bits64 m_within[GOAL_LEVELS];    // ... within c moves
    Bits64 d_holds;                  // D's men now
    Bits64 d_reach[GOAL_LEVELS];     // squares D's figures (not its king) stand on within c moves
    Bits64 d_promoted[GOAL_LEVELS];  // D's pawns that may promote within c moves
    Bits64 d_fills[GOAL_LEVELS];     // squares D's men but its king (pawns as pawns too) stand on
                                     // within c moves
    bool pins_straight;              // M has a rook or queen (or a pawn to promote) to pin with
    bool pins_diagonal;              // ... a bishop or queen
    // Filled as they are asked, for the squares k that follow: the squares
    // k for which a figure can stay pinned or boxed in, by budget (c where
    // bit c of known is set), for the figures above and for each figure a
    // pawn may promote to on each file; and by figure the squares with few
    // first steps not onto D's men.
    struct Memo {
        uint8_t known;
        Bits64 squares[GOAL_LEVELS];
    };
    mutable Memo figure_memo[16];
    mutable Memo promoted_memo[F_QUEEN + 1][8];
    mutable unsigned few_known;                         // by figure: few_open filled
    mutable Bits64 few_open[F_QUEEN + 1][GOAL_LEVELS];  // at most c + 1 first steps open
};

// How often, in a job, the goal bound counted the figures of D that must
// be captured, for a square k that everything else left, and how often it
// then proved a position out of reach that the other counts left in: per
// pair of budgets (index m + d - 2, as the bound's own gauge).  Where that
// is rare (after CAPTURE_TRIAL positions, fewer than one in RATE_ONE with
// one move of M's left, one in RATE_MORE with more), the count is made
// only for one position in RETRY_EVERY, which is measured: it is the
// dearest of the counts, and leaving it out only leaves more squares.
// Where it pays, one position in MEASURE_EVERY is measured, since the
// measure reads the squares only the count ruled out.
struct StaleGauge {
    static constexpr uint32_t CAPTURE_TRIAL = 2048, RATE_ONE = 8, RATE_MORE = 32;
    static constexpr uint32_t MEASURE_EVERY = 16, RETRY_EVERY = 64;
    uint32_t asks[6] = {}, proved[6] = {}, calls[6] = {};
    bool capture_asked(int m, int d) const {
        const int pair = m + d - 2;
        if (pair < 0 || pair >= 6) return true;
        const uint32_t rate = m == 1 ? RATE_ONE : RATE_MORE;
        return asks[pair] < CAPTURE_TRIAL || proved[pair] * rate >= asks[pair];
    }
    // For the position about to be bounded: is the count made, and is it
    // measured (asked() then books the verdict)?
    enum class Ask { NONE, COUNT, MEASURE };
    Ask ask(int m, int d) {
        const int pair = m + d - 2;
        if (pair < 0 || pair >= 6) return Ask::COUNT;
        const uint32_t n = ++calls[pair];
        if (asks[pair] < CAPTURE_TRIAL) return Ask::MEASURE;
        if (capture_asked(m, d)) return n % MEASURE_EVERY == 0 ? Ask::MEASURE : Ask::COUNT;
        return n % RETRY_EVERY == 0 ? Ask::MEASURE : Ask::NONE;
    }
    void asked(int m, int d, bool out) {
        const int pair = m + d - 2;
        if (pair < 0 || pair >= 6) return;
        ++asks[pair];
        if (out) ++proved[pair];
    }
};

// Reads D's men (the side other than `mater`), M having m moves.
void stale_needs_read(StaleNeeds& needs, const Board& b, int mater, int m);

// True when D, its king ending on k after a walk of `walk` moves, cannot
// do what its men need within d moves, M having m: its pawns that can push
// and that no pin holds need a move of either side each (a move fills one
// square or takes one man), with its king's walk on top; its men that must
// be captured need a move of M's each, and the farthest of them as many as
// M needs to reach it.  Without `captures` those are not counted.
bool stale_needs_exceed(const StaleNeeds& needs, int k, int walk, int m, int d,
                        bool captures = true);

// The squares D's king may end a stalemate on: those it reaches within d
// king moves that the counts above leave (the figures to be captured
// counted only with `captures`; `weak`, where given, gets the squares the
// other counts leave), the needs read into `needs`.  M (`mater`) has m
// moves, D d, castling slack included.  The board is only read.
Bits64 stale_king_squares(StaleNeeds& needs, const Board& b, int mater, int m, int d,
                          bool captures = true, Bits64* weak = nullptr);

// D's pawns that can push that no pin to a king on k can hold and that a
// king ending on k does not block.
Bits64 unpinnable_pushers(const StaleNeeds& needs, int k);
