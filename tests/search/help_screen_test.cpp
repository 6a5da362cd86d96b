// The flight screen of a helpmate's next-to-last ply against what it
// claims: every move it keeps from execution, once executed, leaves the
// mate-move generator nothing and the last ply the answer it predicted.
// Then the moves it must never skip, and the whole help search with and
// without it on generated jobs, solution trees compared.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "../support/help_positions.h"
#include "board/move_exec.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "search/do_help.h"
#include "search/help_screen.h"

namespace {

struct Screened {
    int moves = 0, skipped = 0, wrong = 0;
    std::string faults;
};

// Every legal move of the side to move (to be mated), screened and then
// executed: a skipped move must leave no candidate and the predicted answer.
void check_position(Board& b, Screened& s) {
    job_set_type(JT_HELPMATE);
    test_acm_flags = 0;
    FlightScreen fs;
    flight_screen_prepare(fs, b);
    Movelist moves;
    if (!move_gen(b, &moves)) return;
    ml_ck_attr(b, moves);
    for (const Move* w = moves.ml_first; w; w = w->link) {
        ++s.moves;
        PlyVerdict predicted;
        if (!flight_screen_skips(fs, b, *w, predicted)) continue;
        ++s.skipped;
        const std::string text = ts::coord_text(b, *w);
        move_exec(b, *w);
        Movelist cands;
        const bool none = move1gen(b, cands) == 0;
        const PlyVerdict answer = help_odd(job_ctx(), b, 1, nullptr);
        move_undo(b);
        if (!none || answer != predicted) {
            ++s.wrong;
            s.faults += m2t::fen_of(b) + " " + text + "\n";
        }
    }
}

TEST(FlightScreen, SkippedMovesLeaveNoMateCandidate) {
    std::mt19937 rng(7);
    auto b = std::make_unique<Board>();
    Screened s;
    int positions = 0;
    while (positions < 6000) {
        const std::string fen = hp::random_help_fen(rng, 5 + int(rng() % 12));
        if (fen.empty() || !m2t::load(*b, fen)) continue;
        ++positions;
        check_position(*b, s);
    }
    EXPECT_EQ(s.wrong, 0) << s.faults;
    // The screen is worth having: it keeps a good share of the moves back.
    EXPECT_GT(s.skipped, s.moves / 5) << s.skipped << " of " << s.moves;
}

struct KeepCase {
    const char* fen;  // black to move, to be mated in one move of each side
    const char* move;
    bool skipped;
    const char* why;
};

// The black king on h8 keeps g8, g7 and h7, and no single white piece
// could take all of them away; only what changes that is played.  A king
// move is read around the king's new field.
const KeepCase keep_cases[] = {
    {"7k/8/6K1/8/8/8/8/R7 b - -", "g8", false, "the king steps where Ra8 mates"},
    {"k7/8/8/8/8/8/6R1/4K3 b - -", "b7", true, "no one piece takes the king's new flights"},
    {"7n/PQ1Pk2p/8/K2N4/5bP1/2p1n3/N7/8 b - -", "f8", false,
     "the king leaves the queen's line: it x-rays f7 and g7 through d7 then"},
    {"4k2r/8/8/8/8/8/8/K7 b k -", "e8g8", false, "castling moves the rook too"},
    {"6k1/8/8/8/8/p7/8/4K2R b K -", "f8", false, "White may castle: no king move screened"},
    {"7k/Rbn5/8/8/8/7p/8/K7 b - -", "h2", true, "a pawn far away"},
    {"7k/Rbn5/8/8/8/7p/8/K7 b - -", "a6", false,
     "bishop or knight leaves: the rook would x-ray h7 through the other"},
    {"7k/8/8/4b3/8/8/R7/1K6 b - -", "g7", true, "a flight blocked, the rest still uncoverable"},
    {"7k/8/8/8/8/6r1/8/K7 b - -", "a3", false, "the move checks"},
    {"7k/8/8/8/8/6r1/8/K7 b - -", "g2", true, "the same piece, no check"},
    {"7k/8/8/8/2Pp4/8/8/K7 b - c3", "c3", false, "an e.p. capture empties two squares"},
    {"7k/8/8/8/2Pp4/8/8/K7 b - c3", "d3", true, "the push beside it"},
    {"7k/1p6/8/P7/8/8/8/K7 b - -", "b5", false, "a double step White may take e.p."},
    {"7k/1p6/8/P7/8/8/8/K7 b - -", "b6", true, "the single step"},
    {"6k1/8/8/8/8/p7/8/4K2R b K -", "a2", false, "White may castle: never screened"},
};

TEST(FlightScreen, KeepsEveryMoveThatMayChangeTheFlights) {
    auto b = std::make_unique<Board>();
    for (const KeepCase& c : keep_cases) {
        ASSERT_TRUE(m2t::load(*b, c.fen)) << c.fen;
        FlightScreen fs;
        flight_screen_prepare(fs, *b);
        Movelist moves;
        move_gen(*b, &moves);
        ml_ck_attr(*b, moves);
        const Move* w = moves.ml_first;
        // The move by its arrival square, or by both squares.
        auto named = [&](const Move& m) {
            const std::string text = ts::coord_text(*b, m);
            return text == c.move || text.substr(2) == c.move;
        };
        while (w && !named(*w)) w = w->link;
        ASSERT_NE(w, nullptr) << c.fen << " " << c.move;
        PlyVerdict e;
        EXPECT_EQ(flight_screen_skips(fs, *b, *w, e), c.skipped) << c.fen << ": " << c.why;
    }
}

// Every last move of a helpstalemate that the mobility screen skips, once
// played, leaves the other side in check or with a legal move.
TEST(MobileScreen, SkippedMovesCannotStalemate) {
    std::mt19937 rng(11);
    auto b = std::make_unique<Board>();
    int positions = 0, moves = 0, skipped = 0;
    std::string faults;
    while (positions < 6000) {
        const std::string fen = hp::random_help_fen(rng, 4 + int(rng() % 12));
        if (fen.empty() || !m2t::load(*b, fen)) continue;
        ++positions;
        MobileScreen ms;
        mobile_screen_prepare(ms, *b);
        Movelist list;
        move_gen(*b, &list);
        for (const Move* w = list.ml_first; w; w = w->link) {
            ++moves;
            if (!mobile_screen_skips(ms, *b, *w)) continue;
            ++skipped;
            move_exec(*b, *w);
            const bool fine = in_check(*b, b->tomove) || move_gen(*b, nullptr);
            move_undo(*b);
            if (!fine) faults += fen + " " + ts::coord_text(*b, *w) + "\n";
        }
    }
    EXPECT_EQ(faults, "");
    EXPECT_GT(skipped, moves / 3) << skipped << " of " << moves;
}

// The legal move of the side to move written `text` (from and to), listed
// into `moves`; null when there is none.
const Move* listed_move(Board& b, Movelist& moves, const char* text) {
    move_gen(b, &moves);
    const Move* w = moves.ml_first;
    while (w && ts::coord_text(b, *w) != text) w = w->link;
    return w;
}

struct MobileCase {
    const char* fen;   // white gives the last move
    const char* move;  // from and to
    bool skipped;
};

// Black's mobile pieces: the pawn on a5, or the one piece named.
const MobileCase mobile_cases[] = {
    {"7k/5K2/8/p7/8/8/8/6R1 w - -", "g1g2", true},    // far from the pawn's lines
    {"7k/5K2/8/p7/8/8/8/6R1 w - -", "g1a1", true},    // onto its file, behind it
    {"7k/5K2/8/p7/8/8/8/R7 w - -", "a1a4", false},    // onto its step
    {"7k/5K2/8/p7/8/8/8/6R1 w - -", "g1g5", true},    // onto its rank, away from its king
    {"8/5K2/8/1p5k/8/8/8/R7 w - -", "a1a5", false},   // onto its rank: a pin
    {"7k/5K2/8/p7/8/8/8/1R6 w - -", "b1b4", false},   // onto its capture square
    {"5k2/8/8/5n2/8/8/8/4K2R w K -", "e1g1", false},  // castling: Rf1 would pin the knight
    {"7k/5K2/8/pP6/8/8/8/8 w - a6", "b5a6", false},   // e.p.
    {"k7/n1K5/8/8/8/8/7P/R7 w - -", "h2h3", false},   // the knight is pinned: h3 stalemates
};

TEST(MobileScreen, KeepsMovesThatMayStopTheLastMobilePiece) {
    auto b = std::make_unique<Board>();
    for (const MobileCase& c : mobile_cases) {
        ASSERT_TRUE(m2t::load(*b, c.fen)) << c.fen;
        MobileScreen ms;
        mobile_screen_prepare(ms, *b);
        Movelist moves;
        const Move* w = listed_move(*b, moves, c.move);
        ASSERT_NE(w, nullptr) << c.fen << " " << c.move;
        EXPECT_EQ(mobile_screen_skips(ms, *b, *w), c.skipped) << c.fen << " " << c.move;
    }
}

// A few hundred jobs of the long differential run, solution trees compared.
TEST(FlightScreen, HelpPlayAgreesWithThePlainSearch) {
    std::mt19937 rng(3);
    std::vector<ts::Problem> corpus;
    ts::read_corpus(ts::corpus_path(), {"helpmate", "helpstalemate"}, corpus);
    auto b = std::make_unique<Board>();
    hp::GateTally t;
    while (t.jobs < 300) {
        hp::HelpJob j = hp::pick_job(rng, corpus, *b);
        if (j.depth > 3 || (j.jobtype == JT_HELPSTALE && j.depth > 2)) continue;
        hp::compare_job(*b, j, t);
    }
    EXPECT_EQ(t.disagree, 0);
    EXPECT_GT(t.solved, 60);
}

}  // namespace

namespace {

// The side to move has no legal move and is not in check.
bool stalemated(Board& b) { return !in_check(b, b.tomove) && !move_gen(b, nullptr); }

// Can some move of the side to move stalemate the other side?
bool stalemate_in_one(Board& b) {
    Movelist list;
    move_gen(b, &list);
    for (const Move* w = list.ml_first; w; w = w->link) {
        move_exec(b, *w);
        const bool done = stalemated(b);
        move_undo(b);
        if (done) return true;
    }
    return false;
}

// Random positions with the side to move, and how many of them `each`
// tries; its faults are collected.
template <class Each>
std::string over_random_positions(unsigned seed, int count, Each each) {
    std::mt19937 rng(seed);
    auto b = std::make_unique<Board>();
    std::string faults;
    for (int positions = 0; positions < count;) {
        const std::string fen = hp::random_help_fen(rng, 4 + int(rng() % 12));
        if (fen.empty() || !m2t::load(*b, fen)) continue;
        ++positions;
        each(*b, fen, faults);
    }
    return faults;
}

}  // namespace

// A last ply the mobility screen settles has no stalemating move at all.
TEST(MobileScreen, SettledLastPliesCannotStalemate) {
    int settled = 0;
    const std::string faults =
        over_random_positions(13, 8000, [&](Board& b, const std::string& fen, std::string& out) {
            MobileScreen ms;
            mobile_screen_prepare(ms, b);
            if (!mobile_screen_settles(ms, b)) return;
            ++settled;
            if (stalemate_in_one(b)) out += fen + "\n";
        });
    EXPECT_EQ(faults, "");
    EXPECT_GT(settled, 1000);
}

// Every last move of the stalemated side that the stale screen keeps from
// execution leaves the other side no stalemating move.
TEST(StaleScreen, SkippedMovesLeaveNoStalemate) {
    int moves = 0, skipped = 0;
    const std::string faults =
        over_random_positions(17, 6000, [&](Board& b, const std::string& fen, std::string& out) {
            StaleScreen ss;
            stale_screen_prepare(ss, b);
            Movelist list;
            move_gen(b, &list);
            for (const Move* w = list.ml_first; w; w = w->link) {
                ++moves;
                PlyVerdict e;
                if (!stale_screen_skips(ss, b, *w, e)) continue;
                ++skipped;
                const std::string text = ts::coord_text(b, *w);
                move_exec(b, *w);
                if (stalemate_in_one(b)) out += fen + " " + text + "\n";
                move_undo(b);
            }
        });
    EXPECT_EQ(faults, "");
    EXPECT_GT(skipped, moves / 10) << skipped << " of " << moves;
}

struct StaleCase {
    const char* fen;   // black moves, white then gives the last move
    const char* move;  // from and to
    bool skipped;
    const char* why;
};

// Black's knight and pawn can move, and no white move reaches the squares
// of both (the rook may take the knight or reach b4): only a black move
// that touches one of them is played.
const StaleCase stale_cases[] = {
    {"1R6/7k/8/p7/8/8/1n4K1/8 b - -", "a5a4", false, "the pawn itself moves"},
    {"1R6/7k/8/p7/8/8/1n4K1/8 b - -", "b2d1", false, "the knight itself moves"},
    {"1R6/7k/8/p7/8/8/1n4K1/8 b - -", "h7h6", false, "a king move is always played"},
    {"1R6/2p4k/8/p7/8/8/1n4K1/8 b - -", "c7c6", true, "a third pawn's step touches neither"},
    {"1R6/2p4k/8/p7/8/8/1n4K1/8 b - -", "c7c5", false, "a double step may be taken e.p."},
    {"1R6/7k/8/p4b2/8/8/1n4K1/8 b - -", "f5e6", true, "the bishop goes elsewhere"},
    {"1R6/7k/8/p4b2/8/8/1n4K1/8 b - -", "f5d3", false, "it lands on a knight's target"},
    {"1R6/7k/8/p4b2/8/3n4/6K1/1B6 b - -", "f5g4", false,
     "the bishop leaves the line on which Bb1 then pins the knight"},
};

TEST(StaleScreen, PlaysMovesThatMayStopAMobilePiece) {
    auto b = std::make_unique<Board>();
    for (const StaleCase& c : stale_cases) {
        ASSERT_TRUE(m2t::load(*b, c.fen)) << c.fen;
        StaleScreen ss;
        stale_screen_prepare(ss, *b);
        Movelist moves;
        const Move* w = listed_move(*b, moves, c.move);
        ASSERT_NE(w, nullptr) << c.fen << " " << c.move;
        PlyVerdict e;
        EXPECT_EQ(stale_screen_skips(ss, *b, *w, e), c.skipped) << c.fen << ": " << c.why;
    }
}
