// The generator for a king and one piece against the full generator: it
// lists only legal moves, in its order, and every legal move it leaves out
// lets the opponent take the piece at once.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/child.h"
#include "../support/placement.h"
#include "ground/options.h"
#include "movegen/lone_piece_gen.h"
#include "movegen_fixture.h"

using namespace mgtest;

namespace {

// ------------------------------------------------------ random positions

// A king and one piece (to move) against a king and up to three pieces,
// written as a FEN.  Some positions are built to show a pin of the piece,
// a castling right or a pawn that has just double-stepped beside ours.
struct Grid {
    char sq[64] = {};  // a1 = 0 .. h8 = 63
};

int sq_of(int file, int rank) { return rank * 8 + file; }
bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

char letter(int fig, int colour) {
    const char c = "pnbrqk"[fig];
    return colour == C_WHITE ? char(c - 32) : c;
}

std::string fen_of(const Grid& g, int tomove, const std::string& castle, const std::string& ep) {
    std::string s = ts::placement_text(g.sq);
    s += tomove == C_WHITE ? " w " : " b ";
    s += castle.empty() ? "-" : castle;
    s += " ";
    s += ep.empty() ? "-" : ep;
    return s;
}

int free_square(const Grid& g, std::mt19937& rng, bool pawn) {
    for (;;) {
        const int s = int(rng() % 64);
        if (!g.sq[s] && (!pawn || (s >= 8 && s < 56))) return s;
    }
}

constexpr int8_t lone_figs[5] = {F_PAWN, F_KNIGHT, F_BISHOP, F_ROOK, F_QUEEN};
constexpr int8_t opp_figs[6] = {F_PAWN, F_PAWN, F_KNIGHT, F_BISHOP, F_ROOK, F_QUEEN};

// One random position with the lone piece of figure fig for side S.
std::string random_lone_fen(std::mt19937& rng, int S, int fig) {
    const int O = S ^ 1;
    Grid g;
    std::string castle, ep;
    const int kind = int(rng() % 6);  // 0 pin, 1 castling, 2 e.p., else plain
    int K = -1;
    if (kind == 1 && fig == F_ROOK) {
        K = sq_of(4, S == C_WHITE ? 0 : 7);
        const bool king_side = rng() % 2;
        g.sq[K] = letter(F_KING, S);
        g.sq[sq_of(king_side ? 7 : 0, S == C_WHITE ? 0 : 7)] = letter(F_ROOK, S);
        castle = std::string(1, S == C_WHITE ? (king_side ? 'K' : 'Q') : (king_side ? 'k' : 'q'));
    } else if (kind == 2 && fig == F_PAWN) {
        // Our pawn on its fifth rank, theirs just arrived beside it.
        const int r5 = S == C_WHITE ? 4 : 3;
        const int fp = int(rng() % 8);
        const int fo = fp == 0 ? 1 : fp == 7 ? 6 : fp + (rng() % 2 ? 1 : -1);
        g.sq[sq_of(fp, r5)] = letter(F_PAWN, S);
        g.sq[sq_of(fo, r5)] = letter(F_PAWN, O);
        const int behind = S == C_WHITE ? 1 : -1;
        const int r_passed = r5 + behind;
        if (g.sq[sq_of(fo, r_passed + behind)]) return "";
        ep = std::string(1, char('a' + fo)) + char('1' + r_passed);
        if (rng() % 3 == 0) {
            // Our king where the double-stepped pawn checks it.
            const int kf = fo + (rng() % 2 ? 1 : -1);
            const int kr = r5 - behind;
            if (!on_board(kf, kr) || g.sq[sq_of(kf, kr)]) return "";
            K = sq_of(kf, kr);
            g.sq[K] = letter(F_KING, S);
        }
    }
    if (K < 0) {
        K = free_square(g, rng, false);
        g.sq[K] = letter(F_KING, S);
    }
    int k;
    do k = free_square(g, rng, false);
    while (std::abs(k % 8 - K % 8) <= 1 && std::abs(k / 8 - K / 8) <= 1);
    g.sq[k] = letter(F_KING, O);
    const bool placed = std::count_if(g.sq, g.sq + 64, [&](char c) { return c == letter(fig, S); });
    if (!placed && kind == 0) {
        // The piece on a line from our king, an opponent line piece beyond.
        const int d = int(rng() % 8);
        static constexpr int dx[8] = {1, -1, 0, 0, 1, -1, 1, -1};
        static constexpr int dy[8] = {0, 0, 1, -1, 1, -1, -1, 1};
        const int a = 1 + int(rng() % 3), c = a + 1 + int(rng() % 3);
        const int pf = K % 8 + a * dx[d], pr = K / 8 + a * dy[d];
        const int xf = K % 8 + c * dx[d], xr = K / 8 + c * dy[d];
        if (!on_board(xf, xr) || g.sq[sq_of(pf, pr)] || g.sq[sq_of(xf, xr)]) return "";
        if (fig == F_PAWN && (pr == 0 || pr == 7)) return "";
        g.sq[sq_of(pf, pr)] = letter(fig, S);
        g.sq[sq_of(xf, xr)] = letter(d < 4 ? (rng() % 2 ? F_ROOK : F_QUEEN) : F_BISHOP, O);
    } else if (!placed) {
        g.sq[free_square(g, rng, fig == F_PAWN)] = letter(fig, S);
    }
    const int n_opp = int(rng() % 4);
    for (int i = int(std::count_if(
             g.sq, g.sq + 64,
             [&](char c) { return c && c != 'K' && c != 'k' && (c >= 'a') == (O == 1); }));
         i < n_opp; ++i) {
        const int of = opp_figs[rng() % 6];
        g.sq[free_square(g, rng, of == F_PAWN)] = letter(of, O);
    }
    return fen_of(g, S, castle, ep);
}

bool has_castling(const Board& b, const Move& m) {
    return b.b_f[m.m_from].f_f == F_KING && std::abs(m.m_to - m.m_from) == 2;
}

// After the move, can the opponent take our last piece?
bool piece_lost_after(Board& b, const Move& m) {
    const int S = b.tomove;
    move_exec(b, m);
    Movelist replies;
    move_gen(b, &replies);
    bool lost = false;
    for (const Move* q = replies.ml_first; q && !lost; q = q->link) {
        move_exec(b, *q);
        lost = b.b_cnt[S] == 1;
        move_undo(b);
    }
    move_undo(b);
    return lost;
}

struct Coverage {
    int positions = 0, in_check = 0, double_check = 0, pinned_lists = 0, ep_listed = 0,
        castles_listed = 0, kept = 0, dropped = 0;
    int dropped_by_fig[6] = {};
};

// Checks one position; returns false when it is not one the search meets.
bool check_position(Board& b, const std::string& fen, Coverage& cov) {
    if (!load_fen(b, fen.c_str()) || !playable(b)) return false;
    const int S = b.tomove;
    const uint32_t checkers = b.b_f[king_field(b, S)].datt & side_mask(S ^ 1);
    if (std::popcount(checkers) > 2) return false;
    SCOPED_TRACE(fen);
    Movelist all, lone;
    move_gen(b, &all);
    const int r = ala_move_gen(b, &lone);
    EXPECT_EQ(r, ml_count(lone) > 0 ? 1 : 0);

    // Every listed move is legal, once; the order is the piece, the king,
    // castling.
    std::set<std::string> legal, listed;
    for (const Move* m = all.ml_first; m; m = m->link) legal.insert(coord_text(b, *m));
    int phase = 0, count = 0;
    for (const Move* m = lone.ml_first; m; m = m->link, ++count) {
        const std::string t = coord_text(b, *m);
        EXPECT_TRUE(legal.count(t)) << "illegal " << t;
        EXPECT_TRUE(listed.insert(t).second) << "twice " << t;
        const int p = m->m_idx != S * 16 + KING_IDX ? 0 : has_castling(b, *m) ? 2 : 1;
        EXPECT_GE(p, phase) << "out of order " << t;
        phase = std::max(phase, p);
        cov.ep_listed += b.b_f[m->m_from].f_f == F_PAWN && b.b_f[m->m_to].f_c == C_EMPTY &&
                         m->m_from % 16 != m->m_to % 16;
        cov.castles_listed += p == 2;
    }
    EXPECT_EQ(count, ml_count(lone));
    EXPECT_EQ(lone.ml_first == nullptr, ml_count(lone) == 0);

    // Every legal move left out gives the piece away.
    for (const Move* m = all.ml_first; m; m = m->link) {
        const std::string t = coord_text(b, *m);
        if (listed.count(t)) {
            ++cov.kept;
            continue;
        }
        ++cov.dropped;
        ++cov.dropped_by_fig[b.b_f[m->m_from].f_f];
        EXPECT_TRUE(piece_lost_after(b, *m)) << "left out " << t << " keeps the piece";
    }
    ++cov.positions;
    cov.in_check += checkers != 0;
    cov.double_check += std::popcount(checkers) == 2;
    // A list with no move of the piece while the piece has legal moves.
    bool piece_moves = false, piece_listed = false;
    for (const Move* m = all.ml_first; m; m = m->link) piece_moves |= m->m_idx != S * 16;
    for (const Move* m = lone.ml_first; m; m = m->link) piece_listed |= m->m_idx != S * 16;
    cov.pinned_lists += piece_moves && !piece_listed;
    return true;
}

TEST(LonePieceGen, LeavesOutOnlyMovesThatLoseThePiece) {
    std::mt19937 rng(4242);
    static Board b;
    Coverage cov;
    for (int i = 0; cov.positions < 12000 && i < 200000; ++i) {
        const int S = int(rng() % 2);
        const int fig = lone_figs[rng() % 5];
        const std::string fen = random_lone_fen(rng, S, fig);
        if (fen.empty()) continue;
        check_position(b, fen, cov);
        if (HasFailure()) return;
    }
    EXPECT_EQ(cov.positions, 12000);
    // The positions show what the generator must get right, and it prunes.
    EXPECT_GT(cov.in_check, 1000);
    EXPECT_GT(cov.double_check, 10);
    EXPECT_GT(cov.pinned_lists, 300);
    EXPECT_GT(cov.ep_listed, 50);
    EXPECT_GT(cov.castles_listed, 100);
    EXPECT_GT(cov.dropped, cov.kept / 10);
    for (int fig : lone_figs) EXPECT_GT(cov.dropped_by_fig[fig], 100) << "figure " << fig;
    EXPECT_GT(cov.dropped_by_fig[F_KING], 1000);
}

// ------------------------------------------------------- single positions

struct ListCase {
    const char* name;
    const char* fen;
    const char* moves;  // the list in order, blank-separated
};

std::string joined(const Board& b, const Movelist& l) {
    std::string s;
    for (const std::string& t : list_moves(b, l)) s += (s.empty() ? "" : " ") + t;
    return s;
}

const ListCase list_cases[] = {
    // The rook attacked by the queen only: its safe fields, the ray away
    // from the queen not at all (the queen looks through it), no king move.
    {"rook_attacked_by_queen", "8/8/8/2q5/8/8/2R5/K6k w - -", "c2d2 c2e2 c2b2 c2a2 c2c5"},
    // ... and with the queen next to the king (a check) only the captures.
    {"queen_next_to_king", "7k/8/8/1R6/8/8/1q6/K7 w - -", "b5b2 a1b2"},
    // A pinned knight: nothing at all.
    {"pinned_knight", "7k/8/8/4q3/8/8/4N3/4K3 w - -", ""},
    {"pinned_knight_diagonal", "7k/8/8/8/8/3b4/4N3/5K2 w - -", ""},
    // The rook attacked by the other king only and covered by ours: the
    // king stays next to it.
    {"rook_kept_next_to_king", "8/8/8/8/8/2k5/3R4/4K3 w - -",
     "d2e2 d2f2 d2g2 d2h2 d2a2 d2d5 d2d6 d2d7 d2d8 d2d1 e1d1 e1e2"},
    // In check: the piece takes an undefended checker and never blocks.
    {"takes_checker", "7k/8/8/8/4B3/8/8/4K2r w - -", "e4h1 e1e2 e1f2 e1d2"},
    {"defended_checker", "8/8/8/8/4B3/8/7k/4K2r w - -", "e1e2 e1f2 e1d2"},
    {"never_interposes", "7k/8/8/8/8/1B6/8/r3K3 w - -", "e1e2 e1f2 e1d2"},
    // Pinned: only the capture of the pinner.
    {"pinned_pawn_takes_pinner", "7k/8/8/8/8/5b2/4P3/3K4 w - -", "e2f3"},
    {"pinned_rook_takes_pinner", "k7/8/8/8/8/8/8/rR2K3 w - -", "b1a1"},
    // The checker has just double-stepped and shields the king from a
    // bishop: taking it e.p. would open the diagonal.  No game reaches this
    // board, but it passes the set-up check.
    {"ep_capture_of_checker_opens_a_line", "8/b7/8/2pP4/3K4/8/2k5/8 w - c6", "d4e4 d4c4 d4e5 d4e3"},
    {"ep_capture_of_checker", "8/8/8/2pP4/3K4/8/2k5/8 w - c6", "d5c6 d4e4 d4c4 d4e5 d4e3 d4c5"},
    // Not pinned, the rook behind looks through: not along that ray.
    {"rook_behind_piece", "k7/8/8/8/8/8/4K3/rR6 w - -", "b1a1 b1b2 b1b3 b1b4 b1b5 b1b6"},
};

TEST(LonePieceGen, ListsOfSinglePositions) {
    static Board b;
    for (const ListCase& c : list_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        Movelist l;
        EXPECT_EQ(ala_move_gen(b, &l), c.moves[0] ? 1 : 0);
        EXPECT_EQ(joined(b, l), c.moves);
        Coverage cov;
        check_position(b, c.fen, cov);
    }
}

// Three pieces, or no list: the full generator's answers.
TEST(LonePieceGen, OtherwiseTheFullGenerator) {
    static Board b;
    for (const char* fen : {"7k/8/8/2q5/8/8/2R5/KB6 w - -", "k7/8/8/8/8/8/8/K7 w - -",
                            "8/8/8/8/8/8/1q6/K1R4k w - -", "7k/8/8/8/4q3/8/8/3N1K2 w - -"}) {
        ASSERT_TRUE(load_fen(b, fen)) << fen;
        Movelist a, c;
        if (b.b_cnt[b.tomove] != 2) {
            EXPECT_EQ(ala_move_gen(b, &a), move_gen(b, &c)) << fen;
            EXPECT_EQ(list_moves(b, a), list_moves(b, c)) << fen;
        }
        EXPECT_EQ(ala_move_gen(b, nullptr), move_gen(b, nullptr)) << fen;
    }
}

// Calls are counted by checkers and side; the move tables only at -s 2.
TEST(LonePieceGen, CountsItsOwnCalls) {
    static Board b;
    const int saved = opt.stats;
    Movelist l;
    ASSERT_TRUE(load_fen(b, "7k/8/8/8/8/1B6/8/r3K3 w - -"));
    ts::test_counters().mgl = MoveGenStats{};
    ts::test_counters().mg = MoveGenStats{};
    opt.stats = 1;
    ala_move_gen(b, &l);
    EXPECT_EQ(ts::test_counters().mgl.calls[1][C_WHITE], 1u);
    EXPECT_EQ(ts::test_counters().mgl.moves_by_fig[F_KING], 0u);
    EXPECT_EQ(ts::test_counters().mg.calls[1][C_WHITE], 0u);
    opt.stats = 2;
    ASSERT_TRUE(load_fen(b, "8/8/8/8/8/2k5/3R4/4K3 w - -"));
    ala_move_gen(b, &l);
    EXPECT_EQ(ts::test_counters().mgl.calls[0][C_WHITE], 1u);
    EXPECT_EQ(ts::test_counters().mgl.moves_by_fig[F_ROOK], 10u);
    EXPECT_EQ(ts::test_counters().mgl.moves_by_side[0][C_WHITE][F_KING], 2u);
    EXPECT_EQ(ts::test_counters().mgl.pieces_by_idx[0][0][F_KING], 1u);
    opt.stats = saved;
    ts::test_counters().mgl = MoveGenStats{};
}

// An inconsistent Board (two pieces counted, the second one gone, or a
// figure out of range) ends in a panic.
TEST(LonePieceGen, PanicsOnAnInconsistentBoard) {
    struct PanicCase {
        bool drop_piece;
        const char* err;
    };
    for (const PanicCase& c : {PanicCase{true, "Panic: ala_mov_gen: can't find piece\n"},
                               PanicCase{false, "Panic: ala_move_gen: figure 6\n"}}) {
        ts::ChildRun r = ts::run_child([&c] {
            static Board b;
            if (!load_fen(b, "7k/8/8/8/8/8/8/KR6 w - -")) return;
            const int rook = b.b_f[sq("b1")].f_idx;
            if (c.drop_piece)
                b.piece[rook] = -1;
            else
                b.b_f[sq("b1")].f_f = 6;
            Movelist l;
            ala_move_gen(b, &l);
        });
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.signal, SIGABRT);
    }
}

}  // namespace
