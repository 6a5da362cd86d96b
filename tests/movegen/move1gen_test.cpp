// The mate-move generator must never lose a mate and never offer an illegal
// move.  Both are checked against the full generator on many positions;
// the table, the pin test, the counters and the filters that drop whole
// pieces are checked on positions built to show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "board/position_output.h"
#include "board/tables.h"
#include "ground/options.h"
#include "move1gen_reference.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"

namespace {

using ts::coord_text;
using ts::load_fen;
using ts::side_in_check;

std::string fen_of(const Board& b) {
    char buf[96];
    char* p = fen_board_text(b, buf);
    *p++ = ' ';
    p = fen_colour_text(b, p);
    *p++ = ' ';
    p = fen_castle_text(b, p);
    *p++ = ' ';
    fen_ep_text(b, p);
    return buf;
}

std::vector<Move> list_moves(const Movelist& l) {
    std::vector<Move> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(*m);
    return v;
}

std::vector<std::string> names_of(const Board& b, const std::vector<Move>& v) {
    std::vector<std::string> out;
    for (const Move& m : v) out.push_back(coord_text(b, m));
    return out;
}

bool same_move(const Move& a, const Move& b) {
    return a.m_from == b.m_from && a.m_to == b.m_to && a.m_fig == b.m_fig;
}

bool contains(const std::vector<Move>& v, const Move& m) {
    for (const Move& x : v)
        if (same_move(x, m)) return true;
    return false;
}

// Plays the move and asks the full generator whether the opponent, now in
// check, has any legal reply.
bool mates(Board& b, const Move& m) {
    move_exec(b, m);
    const bool mate = side_in_check(b) && !move_gen(b, nullptr);
    move_undo(b);
    return mate;
}

std::vector<Move> candidates(const Board& b) {
    Movelist l;
    move1gen(b, l);
    return list_moves(l);
}

std::vector<Move> legal_moves(const Board& b) {
    Movelist l;
    move_gen(b, &l);
    return list_moves(l);
}

// The position is fit for both generators: the side not to move is not in
// check and the side to move has at most two checkers.
bool playable(const Board& b) {
    const int S = b.tomove;
    const int KS = king_field(b, S);
    const int KO = king_field(b, S ^ 1);
    if (KS < 0 || KO < 0) return false;
    if (b.b_f[KO].datt & side_mask(S)) return false;
    return std::popcount(b.b_f[KS].datt & side_mask(S ^ 1)) <= 2;
}

struct Tally {
    long positions = 0;
    long in_check = 0;  // positions with the side to move in check
    long mates = 0;
    long mates_in_check = 0;
    long promo_mates = 0;
    long ep_mates = 0;
    long castle_mates = 0;
    long ep_legal_positions = 0;  // positions with an e.p. capture among the legal moves
    long candidates = 0;
    long legal = 0;
    long failures = 0;
};

// Every candidate is a legal move, listed once; every mating move is a
// candidate; the list order holds exactly the stored slots.
void check_position(Board& b, Tally& t) {
    Movelist cl;
    const int ret = move1gen(b, cl);
    const std::vector<Move> cand = list_moves(cl);
    const std::vector<Move> full = legal_moves(b);
    ++t.positions;
    t.candidates += long(cand.size());
    t.legal += long(full.size());
    const bool chk = side_in_check(b);
    if (chk) ++t.in_check;
    auto fail = [&](const char* what, const Move& m) {
        if (++t.failures <= 10)
            ADD_FAILURE() << what << " " << coord_text(b, m) << " in " << fen_of(b);
    };
    if (int(cand.size()) != ml_count(cl) || ret != (cand.empty() ? 0 : 1)) {
        ++t.failures;
        ADD_FAILURE() << "list order and slots disagree in " << fen_of(b);
    }
    for (size_t i = 0; i < cand.size(); ++i) {
        if (!contains(full, cand[i])) fail("illegal candidate", cand[i]);
        for (size_t j = 0; j < i; ++j)
            if (same_move(cand[i], cand[j])) fail("duplicate candidate", cand[i]);
    }
    for (const Move& m : full)
        if (b.b_f[m.m_from].f_f == F_PAWN && m.m_from % 16 != m.m_to % 16 &&
            b.b_f[m.m_to].f_c == C_EMPTY) {
            ++t.ep_legal_positions;
            break;
        }
    for (const Move& m : full) {
        if (!mates(b, m)) continue;
        ++t.mates;
        if (chk) ++t.mates_in_check;
        const int g = b.b_f[m.m_from].f_f;
        if (g == F_PAWN && m.m_fig != F_PAWN) ++t.promo_mates;
        if (g == F_PAWN && m.m_from % 16 != m.m_to % 16 && b.b_f[m.m_to].f_c == C_EMPTY)
            ++t.ep_mates;
        if (g == F_KING && (m.m_to - m.m_from == 2 || m.m_to - m.m_from == -2)) ++t.castle_mates;
        if (!contains(cand, m)) fail("mate missing from candidates", m);
    }
}

// Random play: a bias toward checks (which lead to mating positions) and
// toward double steps (which set up en passant).
Move pick_move(Board& b, std::mt19937& rng) {
    Movelist l;
    move_gen(b, &l);
    ml_ck_attr(b, l);
    std::vector<Move> all, checks, doubles;
    for (const Move* m = l.slots; m != l.ml_end; ++m) {
        all.push_back(*m);
        if (m->m_attr & CK_ANY) checks.push_back(*m);
        if (b.b_f[m->m_from].f_f == F_PAWN &&
            (m->m_to - m->m_from == 32 || m->m_to - m->m_from == -32))
            doubles.push_back(*m);
    }
    const unsigned r = rng() % 100;
    const std::vector<Move>& from = (r < 30 && !doubles.empty())  ? doubles
                                    : (r < 70 && !checks.empty()) ? checks
                                                                  : all;
    return from[rng() % from.size()];
}

// Plays up to `plies` random moves from b, visiting every position reached.
template <class Visit>
void play_random(Board& b, std::mt19937& rng, int plies, Visit visit) {
    int played = 0;
    for (; played < plies; ++played) {
        visit(b);
        if (!move_gen(b, nullptr)) break;
        move_exec(b, pick_move(b, rng));
    }
    while (played-- > 0 && moves_made(b) > 0) move_undo(b);
}

void random_game(Board& b, std::mt19937& rng, int plies, Tally& t) {
    play_random(b, rng, plies, [&](Board& p) { check_position(p, t); });
}

bool playing_field(int fld) {
    return field_file(fld) >= 0 && field_file(fld) <= 7 && field_rank(fld) >= 0 &&
           field_rank(fld) <= 7;
}

int chebyshev(int a, int b) {
    const int df = std::abs(field_file(a) - field_file(b));
    const int dr = std::abs(field_rank(a) - field_rank(b));
    return df > dr ? df : dr;
}

// A random position around a cornered or hemmed-in king: the attacker's
// pieces gather near it, the defender's own pieces crowd it.
bool random_position(Board& b, std::mt19937& rng) {
    ts::attach(b);
    board_clear(b);
    const int A = int(rng() % 2), D = A ^ 1;
    auto any_field = [&] { return field_at(int(rng() % 8), int(rng() % 8)); };
    int KD;
    if (rng() % 10 < 7) {
        const int edge = int(rng() % 4), along = int(rng() % 8);
        KD = edge == 0   ? field_at(along, 0)
             : edge == 1 ? field_at(along, 7)
             : edge == 2 ? field_at(0, along)
                         : field_at(7, along);
    } else {
        KD = any_field();
    }
    int KA;
    do KA = any_field();
    while (chebyshev(KA, KD) < 2);
    board_add_piece(b, D, F_KING, KD);
    board_add_piece(b, A, F_KING, KA);
    // Castling rights where king and rook stand at home.
    auto place = [&](int colour, int fig, int near_field, int dist) {
        for (int tries = 0; tries < 40; ++tries) {
            const int fld = near_field >= 0 ? near_field : any_field();
            int t = fld;
            if (near_field >= 0) {
                const int f = field_file(fld) + int(rng() % (2 * dist + 1)) - dist;
                const int r = field_rank(fld) + int(rng() % (2 * dist + 1)) - dist;
                if (f < 0 || f > 7 || r < 0 || r > 7) continue;
                t = field_at(f, r);
            }
            if (b.b_f[t].f_c != C_EMPTY) continue;
            if (fig == F_PAWN && (field_rank(t) == 0 || field_rank(t) == 7)) continue;
            board_add_piece(b, colour, fig, t);
            return;
        }
    };
    static const int att_figs[] = {F_QUEEN,  F_ROOK,   F_ROOK, F_BISHOP, F_BISHOP,
                                   F_KNIGHT, F_KNIGHT, F_PAWN, F_PAWN,   F_PAWN};
    const int na = 1 + int(rng() % 8);
    for (int i = 0; i < na && b.max_piece[A] < 16; ++i) {
        const int fig = att_figs[rng() % 10];
        if (fig == F_PAWN && rng() % 3 == 0) {
            // A pawn about to promote.
            const int t = field_at(int(rng() % 8), A == C_WHITE ? 6 : 1);
            if (b.b_f[t].f_c == C_EMPTY) board_add_piece(b, A, F_PAWN, t);
            continue;
        }
        place(A, fig, rng() % 10 < 6 ? KD : -1, 3);
    }
    static const int def_figs[] = {F_PAWN,   F_PAWN,   F_PAWN, F_PAWN,
                                   F_KNIGHT, F_BISHOP, F_ROOK, F_QUEEN};
    const int nd = int(rng() % 8);
    for (int i = 0; i < nd && b.max_piece[D] < 16; ++i)
        place(D, def_figs[rng() % 8], rng() % 10 < 6 ? KD : -1, 1);
    for (int c = 0; c < 2; ++c) {
        const int K = king_field(b, c);
        if (K != king_home[c]) continue;
        for (int side = 0; side < 2; ++side) {
            const int R = castle_rook[c + 2 * side];
            if (b.b_f[R].f_c == c && b.b_f[R].f_f == F_ROOK && rng() % 2)
                b.b_castle[c] = uint8_t(b.b_castle[c] | (1 + side));
        }
    }
    b.tomove = int8_t(A);
    if (rng() % 3) return playable(b);

    // En passant: a defender pawn double-steps past an attacker pawn.
    const int file = int(rng() % 8), side = rng() % 2 ? 1 : -1;
    if (file + side < 0 || file + side > 7) return false;
    const int from = field_at(file, D == C_WHITE ? 1 : 6);
    const int step = pawn_fwd[D];
    const int capturer = field_at(file + side, D == C_WHITE ? 3 : 4);
    if (b.b_f[from].f_c != C_EMPTY || b.b_f[from + step].f_c != C_EMPTY ||
        b.b_f[from + 2 * step].f_c != C_EMPTY || b.b_f[capturer].f_c != C_EMPTY)
        return false;
    if (b.max_piece[D] >= 16 || b.max_piece[A] >= 16) return false;
    board_add_piece(b, D, F_PAWN, from);
    board_add_piece(b, A, F_PAWN, capturer);
    b.tomove = int8_t(D);
    if (!playable(b)) return false;
    for (const Move& m : legal_moves(b))
        if (m.m_from == from && m.m_to == from + 2 * step) {
            move_exec(b, m);
            return true;
        }
    return false;
}

std::vector<std::string> data_fens(const char* file) {
    std::vector<std::string> out;
    std::ifstream in(std::string(KALVO_TEST_DATA) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t k = line.find("\"fen\": \"");
        if (k == std::string::npos) continue;
        const size_t s = k + 8;
        out.push_back(line.substr(s, line.find('"', s) - s));
    }
    return out;
}

void report(const Tally& t) {
    std::printf(
        "positions %ld (in check %ld, with e.p. %ld), legal moves %ld, candidates %ld, mates %ld "
        "(in check %ld, promotion %ld, e.p. %ld, castling %ld)\n",
        t.positions, t.in_check, t.ep_legal_positions, t.legal, t.candidates, t.mates,
        t.mates_in_check, t.promo_mates, t.ep_mates, t.castle_mates);
}

TEST(Move1genSoundness, RandomCrowdedPositions) {
    std::mt19937 rng(20240611);
    Board b;
    Tally t;
    int made = 0;
    while (made < 100000) {
        if (!random_position(b, rng)) continue;
        ++made;
        random_game(b, rng, 1 + int(rng() % 6), t);
    }
    report(t);
    EXPECT_EQ(t.failures, 0);
    // The sample must be rich enough to mean something.
    EXPECT_GT(t.mates, 5000);
    EXPECT_GT(t.mates_in_check, 100);
    EXPECT_GT(t.promo_mates, 200);
    EXPECT_GT(t.in_check, 5000);
}

TEST(Move1genSoundness, RandomPlayFromProblemsAndPerftPositions) {
    std::vector<std::string> fens = data_fens("problems.jsonl");
    const std::vector<std::string> more = data_fens("perft.jsonl");
    fens.insert(fens.end(), more.begin(), more.end());
    fens.push_back("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    fens.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    ASSERT_GT(fens.size(), 900u);
    std::mt19937 rng(977);
    Board b;
    Tally t;
    int used = 0;
    for (const std::string& fen : fens) {
        if (!load_fen(b, fen.c_str()) || !playable(b)) continue;
        ++used;
        for (int game = 0; game < 20; ++game) random_game(b, rng, 14, t);
    }
    report(t);
    EXPECT_GT(used, 900);
    EXPECT_EQ(t.failures, 0);
    EXPECT_GT(t.mates, 3000);
    EXPECT_GT(t.ep_mates + t.castle_mates, 0);
}

// The densest boards, where the candidates come closest to the list's
// size: fifteen queens around an open or a hemmed-in king, pawns about to
// promote, the attacker in check; and random play from each of them.
TEST(Move1genSoundness, DensestBoardsFitTheList) {
    const char* fens[] = {
        "Q4Qpk/2QQ2pp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -",
        "1kqq1q2/q5q1/4q3/1q5q/4q3/q5q1/2qq2PP/q4qPK b - -",
        "1Q2QQ2/2Q4Q/Q6Q/3Q4/Q6Q/Q1Q4Q/4Q3/1Q1K2k1 w - -",
        "1Q3QQQ/3Q4/2Q3Q1/k7/2Q4Q/4Q3/KQ5Q/3Q1Q1Q w - -",
        "6pk/P1QQ1Ppp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -",
        "Q4Qpk/2QQ2pp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/rKQQ1Q2 w - -",
        "8/PPPPPPPP/8/1Q1Q1Q1Q/8/2Q1Q1Q1/pp5K/kn6 w - -",
    };
    std::mt19937 rng(4711);
    Board b;
    Tally t;
    long most = 0;
    for (const char* fen : fens) {
        ASSERT_TRUE(load_fen(b, fen)) << fen;
        ASSERT_TRUE(playable(b)) << fen;
        Movelist cl;
        move1gen(b, cl);
        most = std::max(most, long(ml_count(cl)));
        check_position(b, t);
        for (int game = 0; game < 10; ++game) random_game(b, rng, 8, t);
    }
    report(t);
    EXPECT_EQ(t.failures, 0);
    EXPECT_GT(t.positions, 200);
    EXPECT_GT(most, 60);  // the fixtures do crowd the list
}

// Mates of the kinds that the filters treat apart: en passant opening a
// rank, castling, an underpromotion, a king move out of check that opens a
// line.  Each fixture's move is checked to mate before it is looked for.
TEST(Move1genSoundness, SpecialMatesAreCandidates) {
    struct Case {
        const char* fen;
        const char* move;
    } cases[] = {
        {"8/4N3/6Pp/R2pP2k/6pp/8/8/K7 w - d6", "e5d6"},
        {"4rkr1/4p1p1/8/8/8/8/8/4K2R w K -", "e1g1"},
        {"4rkr1/4p1p1/8/8/8/8/8/4K2R w K -", "h1f1"},
        {"5nbr/4Ppkp/5ppp/8/8/8/8/K7 w - -", "e7e8n"},
        {"8/8/4N3/4p1Pp/R2K3k/6pp/8/8 w - -", "d4e5"},
    };
    Board b;
    for (const Case& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        ASSERT_TRUE(playable(b)) << c.fen;
        const Move* found = nullptr;
        const std::vector<Move> full = legal_moves(b);
        for (const Move& m : full)
            if (coord_text(b, m) == c.move) found = &m;
        ASSERT_NE(found, nullptr) << c.move << " not legal in " << c.fen;
        ASSERT_TRUE(mates(b, *found)) << c.move << " does not mate in " << c.fen;
        EXPECT_TRUE(contains(candidates(b), *found)) << c.move << " missing in " << c.fen;
    }
}

// The table against the board's own attack sets: a lone piece set on an
// empty board next to a chosen king square (no king there, so lines run
// through it) attacks some set C of that king's area; every non-empty
// subset P of C must list the piece's offset, unless P's list is too long
// to be kept; and every listed offset must attack all of P.
TEST(MatePat, AgreesWithBoardAttacks) {
    const int kings[] = {field_at(4, 3), field_at(0, 0), field_at(7, 7), field_at(3, 6),
                         field_at(6, 1)};
    Board b;
    long checked = 0;
    for (int K : kings) {
        // Area squares of K on the board.
        unsigned on_board = 1u << 8;
        int area[9];
        for (int k = 0; k < 8; ++k) {
            area[k] = K + dir_tab[k];
            if (playing_field(area[k])) on_board |= 1u << k;
        }
        area[8] = K;
        for (int F = 0; F < BOARD_FIELDS; ++F) {
            if (F == K || !playing_field(F)) continue;
            const int r = F - K;
            for (int pf = 0; pf < 7; ++pf) {
                const int fig = pf < 2 ? F_PAWN : pf - 1;
                const int colour = pf == 1 ? C_BLACK : C_WHITE;
                if (fig == F_KING && chebyshev(F, K) < 2) continue;
                ts::attach(b);
                board_clear(b);
                board_add_piece(b, colour, fig, F);
                unsigned c = 0;
                for (int k = 0; k < 9; ++k)
                    if (((on_board >> k) & 1) && b.b_f[area[k]].datt) c |= 1u << k;
                for (unsigned p = c; p; p = (p - 1) & c) {
                    const MatePat& m = mate_pat[p];
                    EXPECT_NE(m.mp_figs & (1u << fig), 0u) << p << " " << fig << " " << r;
                    if (m.mp_cnt[fig] < 0) continue;
                    bool listed = false;
                    for (int i = 0; i < m.mp_cnt[fig]; ++i) listed |= m.mp_pos[fig][i] == r;
                    EXPECT_TRUE(listed) << "P " << p << " figure " << fig << " offset " << r;
                    ++checked;
                }
            }
        }
        // Listed offsets attack their whole set, and lists are ascending.
        for (unsigned p = 1; p < 512; ++p) {
            if ((p & on_board) != p) continue;
            for (int fig = 0; fig < 6; ++fig) {
                const MatePat& m = mate_pat[p];
                EXPECT_EQ((m.mp_figs >> fig) & 1, m.mp_cnt[fig] != 0 ? 1u : 0u);
                for (int i = 0; i < m.mp_cnt[fig]; ++i) {
                    if (i > 0) {
                        EXPECT_LT(m.mp_pos[fig][i - 1], m.mp_pos[fig][i]);
                    }
                    const int F = K + m.mp_pos[fig][i];
                    if (!playing_field(F)) continue;
                    unsigned best = 0;
                    for (int colour = 0; colour < (fig == F_PAWN ? 2 : 1); ++colour) {
                        ts::attach(b);
                        board_clear(b);
                        board_add_piece(b, colour, fig, F);
                        unsigned c = 0;
                        for (int k = 0; k < 9; ++k)
                            if (((p >> k) & 1) && b.b_f[area[k]].datt) c |= 1u << k;
                        if (c == p) best = c;
                    }
                    EXPECT_EQ(best, p)
                        << "P " << p << " figure " << fig << " offset " << int(m.mp_pos[fig][i]);
                }
            }
        }
    }
    EXPECT_GT(checked, 2000);
}

TEST(MatePat, RecordOfThreeNeighboursAndKing) {
    // {K+1, K-1, K+16, K}: only a queen, and only from K-16.
    const MatePat& m = mate_pat[(1u << 0) | (1u << 1) | (1u << 2) | AREA_K];
    EXPECT_EQ(m.mp_figs, 1u << F_QUEEN);
    ASSERT_EQ(m.mp_cnt[F_QUEEN], 1);
    EXPECT_EQ(m.mp_pos[F_QUEEN][0], -16);
}

// Exact candidate lists where the flight analysis leaves (next to) nothing.
TEST(Move1genFilters, CandidateListsOfTightPositions) {
    struct Case {
        const char* fen;
        std::vector<std::string> want;
    } cases[] = {
        // Flights e3's neighbours f4, d4, e5 and the king itself: only the
        // queen going to e3 can take them all.
        {"8/8/8/3p1p2/4k3/3n3Q/3P2P1/K7 w - -", {"h3e3"}},
        // The queen cannot reach e3: the pawns guarding e3 and f3 alone
        // must stay, and nothing else can mate.
        {"8/7Q/8/3p1p2/4k3/3n4/3P2P1/K7 w - -", {}},
        // The queen alone guards g8 (the bishop alone h7): its checks must
        // keep g8, so Qh5+ is not offered.
        {"7k/6p1/8/3Q4/4B3/8/8/K7 w - -", {"d5d8", "d5a8"}},
        // Both knight checks can be taken (Rxf7, hxg6): no candidate.
        {"5rrk/6pp/8/4N3/8/8/8/K7 w - -", {}},
        // A king in the open with all eight neighbours free: no single
        // piece can take them, only e.p. and castling remain.
        {"8/8/8/4k3/8/8/8/R3K2R w KQ -", {"e1g1", "e1c1"}},
    };
    Board b;
    for (const Case& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        ASSERT_TRUE(playable(b)) << c.fen;
        EXPECT_EQ(names_of(b, candidates(b)), c.want) << c.fen;
    }
}

// The scan from the king along a line: the defenders that see a field on
// it are taken one by one, lowest index first, and the first that decides
// decides.  On h7 the rook h3 (further out on the same file) makes the scan
// jump to h4 and on to the rook's field, where Qxh3+ is offered; the knight
// f6 (on another line from h8, not held) would end the file instead.  Which
// of the two comes first depends on their piece indices alone.
TEST(Move1genFilters, ScanDefendersDecideInIndexOrder) {
    struct Case {
        ts::Order order;
        bool rook_first;
    } cases[] = {
        {ts::Order::by_figure, true},  // black: Kh8, Rh3, Ng8, Nf6, pg7
        {ts::Order::reading, false},   // black: Kh8, Ng8, pg7, Nf6, Rh3
    };
    Board b;
    for (const Case& c : cases) {
        ts::place_pieces(b, "2Q3nk/6p1/5n2/8/8/7r/8/K7", C_WHITE, c.order);
        ASSERT_TRUE(playable(b));
        ASSERT_EQ(b.b_f[field_at(7, 2)].f_idx < b.b_f[field_at(5, 5)].f_idx, c.rook_first);
        const std::vector<std::string> got = names_of(b, candidates(b));
        EXPECT_EQ(std::count(got.begin(), got.end(), "c8h3"), c.rook_first ? 1 : 0)
            << (c.rook_first ? "rook first" : "knight first");
    }
}

// The only guard of a flight square: a knight can never guard it again
// after moving, so it yields nothing, although it has checking moves.
TEST(Move1genFilters, SoleGuardKnightYieldsNothing) {
    Board b;
    ASSERT_TRUE(load_fen(b, "7k/4N1pp/8/8/8/8/8/R1K5 w - -"));
    const int knight = field_at(4, 6);
    Movelist full;
    move_gen(b, &full);
    ml_ck_attr(b, full);
    int knight_checks = 0;
    for (const Move* m = full.slots; m != full.ml_end; ++m)
        if (m->m_from == knight && (m->m_attr & CK_ANY)) ++knight_checks;
    EXPECT_GT(knight_checks, 0);
    const std::vector<Move> cand = candidates(b);
    for (const Move& m : cand) EXPECT_NE(m.m_from, knight) << coord_text(b, m);
    EXPECT_FALSE(cand.empty());  // the rook's mate on a8 stays
}

// A pawn on the seventh rank that alone guards a flight can only take it
// back as a rook or queen on the eighth rank.
TEST(Move1genFilters, SoleGuardPawnPromotesToRookOrQueen) {
    Board b;
    ASSERT_TRUE(load_fen(b, "1n2kb2/2Pppp2/8/8/8/8/8/2K5 w - -"));
    const int pawn = field_at(2, 6);
    int minor = 0;
    for (const Move& m : legal_moves(b))
        if (m.m_from == pawn && (m.m_fig == F_KNIGHT || m.m_fig == F_BISHOP)) ++minor;
    EXPECT_EQ(minor, 4);
    std::vector<std::string> got;
    for (const Move& m : candidates(b))
        if (m.m_from == pawn) got.push_back(coord_text(b, m));
    EXPECT_EQ(got, (std::vector<std::string>{"c7c8q", "c7c8r", "c7b8q", "c7b8r"}));
}

// Promotions come queen, knight, bishop, rook (the full generator puts the
// rook before the bishop).
TEST(Move1genFilters, PromotionOrder) {
    Board b;
    ASSERT_TRUE(load_fen(b, "6rn/RP5k/6pp/8/8/8/8/K7 w - -"));
    std::vector<std::string> got;
    for (const Move& m : candidates(b))
        if (m.m_from == field_at(1, 6)) got.push_back(coord_text(b, m));
    EXPECT_EQ(got, (std::vector<std::string>{"b7b8q", "b7b8n", "b7b8b", "b7b8r"}));
}

// No free square at all (the king x-rayed, its neighbours its own pieces):
// nothing restricts the figures, every checking move is a candidate.
TEST(Move1genFilters, NoFreeSquareKeepsEveryCheck) {
    Board b;
    ASSERT_TRUE(load_fen(b, "6rk/6pp/8/4N3/5N2/8/8/KB5Q w - -"));
    Movelist full;
    move_gen(b, &full);
    ml_ck_attr(b, full);
    const std::vector<Move> cand = candidates(b);
    int checks = 0;
    for (const Move* m = full.slots; m != full.ml_end; ++m) {
        if (!(m->m_attr & CK_ANY)) continue;
        ++checks;
        EXPECT_TRUE(contains(cand, *m)) << coord_text(b, *m);
    }
    EXPECT_EQ(checks, 4);  // two knights to g6, one to f7, the guarded Qxh7
}

// In check, the candidates are exactly the legal moves that check: a king
// step that opens a line, an interposition (by a piece or a pawn's push)
// or a capture of the checker that checks, an e.p. capture of the checker
// that opens a rank, a promotion on the checker's field; and none when no
// move checks.
TEST(Move1genFilters, InCheckCandidatesAreTheCheckingMoves) {
    struct Case {
        const char* fen;
        std::vector<std::string> want;
    } cases[] = {
        {"8/8/4N3/4p1Pp/R2K3k/6pp/8/8 w - -", {}},  // the checking moves of the full list
        {"4r3/8/8/6k1/8/2N5/8/4K3 w - -", {"c3e4"}},
        {"8/8/8/8/4k3/3n4/4P3/4K3 w - -", {"e2d3"}},
        {"8/8/8/1k6/r3K3/2P5/8/8 w - -", {"c3c4"}},  // a push that steps in between
        {"8/8/8/1k6/r3K3/8/2P5/8 w - -", {"c2c4"}},  // a double step that does
        {"8/8/8/k2pP2R/4K3/8/8/8 w - d6", {"e5d6"}},
        {"r3k3/1P6/8/8/8/8/8/K7 w - -", {"b7a8q", "b7a8r"}},
        {"4r3/8/8/8/8/3k4/8/4K3 w - -", {}},     // only king moves, none checks
        {"4k3/8/8/8/1b6/8/8/R3K2R w KQ -", {}},  // in check: no castling
    };
    Board b;
    for (const Case& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        ASSERT_TRUE(side_in_check(b)) << c.fen;
        Movelist full;
        move_gen(b, &full);
        ml_ck_attr(b, full);
        std::vector<Move> want;
        for (const Move* m = full.slots; m != full.ml_end; ++m)
            if (m->m_attr & CK_ANY) want.push_back(*m);
        const std::vector<Move> got = candidates(b);
        EXPECT_EQ(names_of(b, got), names_of(b, want)) << c.fen;
        if (!c.want.empty()) {
            EXPECT_EQ(names_of(b, got), c.want) << c.fen;
        } else if (c.fen == cases[0].fen) {
            EXPECT_GE(got.size(), 5u);
        } else {
            EXPECT_TRUE(got.empty()) << c.fen;
        }
    }
}

TEST(IsPinned, PinTestOfTheSideToMove) {
    struct Case {
        const char* fen;
        int file, rank;
        int want;
    } cases[] = {
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - -", 4, 1, 1},    // rook on the pin file
        {"4r1k1/8/8/8/8/4P3/4R3/4K3 w - -", 4, 1, 0},  // a second piece in between
        {"6k1/8/8/8/8/2b5/3N4/4K3 w - -", 3, 1, 1},    // knight next to the king, diagonal
        {"6k1/8/8/8/8/8/3N4/4K3 w - -", 3, 1, 0},      // nothing behind it
        // Next to the king on a diagonal, attacked by a queen that looks at
        // the king along another line through another piece: not pinned.
        {"6k1/8/8/8/q7/8/3N4/2B1K3 w - -", 3, 1, 0},
        {"6k1/8/8/8/8/8/8/r2NK3 w - -", 3, 0, 1},    // orthogonal neighbour
        {"4k3/4q3/8/8/8/8/4n3/4K3 b - -", 4, 6, 0},  // black queen, no white line piece
        {"4k3/4q3/8/8/8/8/4R3/4K3 b - -", 4, 6, 1},  // black queen pinned by the rook
    };
    Board b;
    for (const Case& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        EXPECT_EQ(is_pinned(b, field_at(c.file, c.rank)), c.want) << c.fen;
    }
}

TEST(Move1genStats, CountsCallsStopsAndPieces) {
    Board b;
    Movelist l;
    ts::test_counters().m1g = Move1genStats{};
    // Eight free squares: the flight analysis stops the call.
    ASSERT_TRUE(load_fen(b, "8/8/8/4k3/8/8/P7/K7 w - -"));
    EXPECT_EQ(move1gen(b, l), 0);
    // One queen handled by the table with one move; the pawns and the king
    // are dropped before any destination is looked at.
    ASSERT_TRUE(load_fen(b, "8/8/8/3p1p2/4k3/3n3Q/3P2P1/K7 w - -"));
    EXPECT_EQ(move1gen(b, l), 1);
    // Two scanned pieces: the knight in front of the rook jumps anywhere
    // (three moves), the rook's checks on the h-file are all blocked.
    ASSERT_TRUE(load_fen(b, "6bk/6p1/6K1/8/7N/8/8/7R w - -"));
    EXPECT_EQ(names_of(b, candidates(b)), (std::vector<std::string>{"h4f5", "h4f3", "h4g2"}));
    ASSERT_TRUE(load_fen(b, "6bk/6p1/6K1/8/7N/8/8/7R b - -"));
    move1gen(b, l);
    EXPECT_EQ(ts::test_counters().m1g.calls[C_WHITE], 3u);
    EXPECT_EQ(ts::test_counters().m1g.calls[C_BLACK], 1u);
    EXPECT_EQ(ts::test_counters().m1g.empty[C_WHITE], 1u);
    EXPECT_EQ(ts::test_counters().m1g.expl_pieces[C_WHITE], 1u);
    EXPECT_EQ(ts::test_counters().m1g.expl_moves[C_WHITE], 1u);
    EXPECT_EQ(ts::test_counters().m1g.impl_pieces[C_WHITE], 2u);
    EXPECT_EQ(ts::test_counters().m1g.impl_moves[C_WHITE], 3u);
    ts::test_counters().m1g = Move1genStats{};
    EXPECT_EQ(ts::test_counters().m1g.calls[C_WHITE] + ts::test_counters().m1g.calls[C_BLACK] +
                  ts::test_counters().m1g.expl_moves[C_WHITE],
              0u);
}

// The generator and the attributes against their reference forms: the
// same moves in the same slots, the same list order, the same attributes,
// flags, piece set and counters.  The search executes every candidate, so
// any difference here changes the work it does.
struct Difference {
    long positions = 0;
    long candidates = 0;       // candidates listed, over all positions
    long checks = 0;           // moves marked as checking, over all lists
    long discovered = 0;       // of them with a discovered check
    long in_check = 0;         // positions with the side to move in check
    long in_check_listed = 0;  // of them with a candidate
    long failures = 0;
};

// The whole of a list that callers can see, links as slot numbers.
std::string list_image(const Movelist& l) {
    std::string out;
    char buf[96];
    std::snprintf(buf, sizeof buf, "flags %u ckset %08x n %d:", l.ml_flags, l.ml_ckset,
                  ml_count(l));
    out += buf;
    for (const Move* m = l.slots; m != l.ml_end; ++m) {
        std::snprintf(buf, sizeof buf, " %d-%d/%d/%d/%d/%d/%d", m->m_from, m->m_to, m->m_fig,
                      m->m_idx, m->m_attr, m->val, m->val2);
        out += buf;
    }
    out += " order";
    int steps = 0;
    for (const Move* m = l.ml_first; m && steps <= ML_MAX; m = m->link, ++steps) {
        std::snprintf(buf, sizeof buf, " %d", int(m - l.slots));
        out += buf;
    }
    return out;
}

// A copy with the same slots and the same links.
void clone_list(const Movelist& src, Movelist& dst) {
    dst.ml_flags = src.ml_flags;
    dst.ml_ckset = src.ml_ckset;
    dst.ml_end = dst.slots + ml_count(src);
    for (int i = 0; i < ml_count(src); ++i) {
        dst.slots[i] = src.slots[i];
        const Move* next = src.slots[i].link;
        dst.slots[i].link = next ? dst.slots + (next - src.slots) : nullptr;
    }
    dst.ml_first = src.ml_first ? dst.slots + (src.ml_first - src.slots) : nullptr;
}

// Links the list in a random order, as the ordering passes leave it.
void shuffle_order(Movelist& l, std::mt19937& rng) {
    std::vector<Move*> v;
    for (Move* m = l.slots; m != l.ml_end; ++m) v.push_back(m);
    std::shuffle(v.begin(), v.end(), rng);
    l.ml_first = v.empty() ? nullptr : v[0];
    for (size_t i = 0; i < v.size(); ++i) v[i]->link = i + 1 < v.size() ? v[i + 1] : nullptr;
}

std::string stats_image(const Move1genStats& s) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u %u %u %u %u %u / %u %u %u %u %u %u", s.calls[0], s.empty[0],
                  s.expl_pieces[0], s.expl_moves[0], s.impl_pieces[0], s.impl_moves[0], s.calls[1],
                  s.empty[1], s.expl_pieces[1], s.expl_moves[1], s.impl_pieces[1], s.impl_moves[1]);
    return buf;
}

void tally_checks(const Movelist& l, Difference& d) {
    for (const Move* m = l.slots; m != l.ml_end; ++m) {
        if (m->m_attr & CK_ANY) ++d.checks;
        if (m->m_attr & CK_DISCOVERED) ++d.discovered;
    }
}

void compare_with_reference(Board& b, std::mt19937& rng, Difference& d) {
    ++d.positions;
    auto fail = [&](const char* what, const std::string& got, const std::string& want) {
        if (++d.failures <= 10)
            ADD_FAILURE() << what << " in " << fen_of(b) << "\n got: " << got << "\nwant: " << want;
    };
    // The candidates, their counters and their attributes.
    static Movelist got, want;
    ts::test_counters().m1g = Move1genStats{};
    reference::stats = Move1genStats{};
    const int rg = move1gen(b, got);
    const int rw = reference::move1gen(b, want);
    d.candidates += ml_count(got);
    if (side_in_check(b)) {
        ++d.in_check;
        if (rw) ++d.in_check_listed;
    }
    if (rg != rw) fail("move1gen result", std::to_string(rg), std::to_string(rw));
    if (list_image(got) != list_image(want))
        fail("move1gen list", list_image(got), list_image(want));
    if (stats_image(ts::test_counters().m1g) != stats_image(reference::stats))
        fail("move1gen counters", stats_image(ts::test_counters().m1g),
             stats_image(reference::stats));
    ml_ck_attr(b, got);
    reference::ml_ck_attr(b, want);
    if (list_image(got) != list_image(want))
        fail("attributes of the candidates", list_image(got), list_image(want));

    // The attributes of the full list, in array order and in a mixed order.
    static Movelist full, full_got, full_want;
    move_gen(b, &full);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) shuffle_order(full, rng);
        clone_list(full, full_got);
        clone_list(full, full_want);
        ml_ck_attr(b, full_got);
        reference::ml_ck_attr(b, full_want);
        if (list_image(full_got) != list_image(full_want))
            fail(pass ? "attributes, mixed order" : "attributes", list_image(full_got),
                 list_image(full_want));
        if (pass == 0) tally_checks(full_want, d);
    }
    // Only the checking moves kept, as the generator does in check.
    static Movelist kept_got, kept_want;
    move_gen(b, &kept_got);
    move_gen(b, &kept_want);
    const int kg = ml_keep_checks(b, kept_got);
    reference::ml_ck_attr(b, kept_want);
    Move* w = kept_want.slots;
    for (Move* m = kept_want.slots; m != kept_want.ml_end; ++m)
        if (m->m_attr & CK_ANY) *w++ = *m;
    kept_want.ml_end = w;
    ml_relink(kept_want);
    if (kg != (w != kept_want.slots))
        fail("ml_keep_checks result", std::to_string(kg), std::to_string(w != kept_want.slots));
    if (list_image(kept_got) != list_image(kept_want))
        fail("ml_keep_checks", list_image(kept_got), list_image(kept_want));

    // The pin test, on every piece of the side to move.
    for (int i = 0; i < 16; ++i) {
        const int F = b.piece[b.tomove * 16 + i];
        if (F < 0) continue;
        if (is_pinned(b, F) != reference::is_pinned(b, F))
            fail("is_pinned", std::to_string(is_pinned(b, F)),
                 coord_text(b, Move{int16_t(F), int16_t(F), 0, 0, 0, 0, 0, nullptr}));
    }
}

void report(const Difference& d) {
    std::printf(
        "positions %ld (in check %ld, %ld of them with candidates), candidates %ld, checking "
        "moves %ld (discovered %ld)\n",
        d.positions, d.in_check, d.in_check_listed, d.candidates, d.checks, d.discovered);
}

TEST(Move1genReference, RandomCrowdedPositions) {
    std::mt19937 rng(31337);
    Board b;
    Difference d;
    int made = 0;
    while (made < 40000) {
        if (!random_position(b, rng)) continue;
        ++made;
        play_random(b, rng, 1 + int(rng() % 6),
                    [&](Board& p) { compare_with_reference(p, rng, d); });
    }
    report(d);
    EXPECT_EQ(d.failures, 0);
    EXPECT_GT(d.candidates, 25000);
    EXPECT_GT(d.in_check, 20000);
    EXPECT_GT(d.in_check_listed, 1000);
    EXPECT_GT(d.in_check - d.in_check_listed, 10000);
    EXPECT_GT(d.discovered, 10000);
}

TEST(Move1genReference, RandomPlayFromProblemsAndPerftPositions) {
    std::vector<std::string> fens = data_fens("problems.jsonl");
    const std::vector<std::string> more = data_fens("perft.jsonl");
    fens.insert(fens.end(), more.begin(), more.end());
    ASSERT_GT(fens.size(), 900u);
    std::mt19937 rng(8086);
    Board b;
    Difference d;
    // Half of the games at statistics level 2, where the generator in check
    // always makes the full list (the move generator records it).
    const int saved_stats = opt.stats;
    int used = 0;
    for (const std::string& fen : fens) {
        if (!load_fen(b, fen.c_str()) || !playable(b)) continue;
        opt.stats = (used++ & 1) ? 2 : 0;
        for (int game = 0; game < 10; ++game)
            play_random(b, rng, 14, [&](Board& p) { compare_with_reference(p, rng, d); });
    }
    opt.stats = saved_stats;
    report(d);
    EXPECT_EQ(d.failures, 0);
    EXPECT_GT(d.in_check_listed, 1000);
    EXPECT_GT(d.positions, 50000);
    EXPECT_GT(d.checks, 20000);
}

}  // namespace
