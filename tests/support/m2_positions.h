// Mate-in-2 positions for judging the search's mate-in-2 filter and FAC
// tests against the same search without them: random legal positions of 5
// to 14 pieces, biased towards what those tests must get right (castling
// rights, e.p. squares, pawns before promotion, line pieces behind a king
// on the line to the other king, checks), and the comparison of one
// position.  Shared by the tests and the long run in bench/.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "board/position_output.h"
#include "board_attach.h"
#include "ground/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "input/setup_check.h"
#include "movegen/move_gen.h"
#include "placement.h"
#include "search/dispatch.h"
#include "search/do1mate.h"
#include "search/refu_tab.h"
#include "search_setup.h"

namespace m2t {

inline int fld(int s) { return field_at(s % 8, s / 8); }

inline std::string square_text(int f) {
    return std::string{char('a' + field_file(f)), char('1' + field_rank(f))};
}

inline std::string move_coord(const Board& b, const Move& m) {
    std::string s = square_text(m.m_from) + square_text(m.m_to);
    if (b.b_f[m.m_from].f_f == F_PAWN && m.m_fig != F_PAWN) s += "pnbrqk"[m.m_fig];
    return s;
}

// A random FEN with the attacker (white or black) to move.
inline std::string random_fen(std::mt19937& rng) {
    char sq[64] = {};
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    const int a = rnd(2);  // attacker colour
    auto letter = [&](int colour, char l) { return colour == C_WHITE ? char(l - 32) : l; };
    auto free_sq = [&](bool pawn) {
        for (;;) {
            const int s = rnd(64);
            if (!sq[s] && (!pawn || (s >= 8 && s < 56))) return s;
        }
    };
    auto rank_of = [&](int colour, int r) { return colour == C_WHITE ? r : 7 - r; };
    std::string castle;
    // Kings, the attacker's sometimes at home with castling rooks.
    int K, DK;
    if (rnd(4) == 0) {
        K = 4 + 8 * rank_of(a, 0);
        sq[K] = letter(a, 'k');
        std::string rights;
        if (rnd(2)) {
            sq[K + 3] = letter(a, 'r');
            rights += letter(a, 'k');
        }
        if (rnd(2)) {
            sq[K - 4] = letter(a, 'r');
            rights += letter(a, 'q');
        }
        castle = rights;
    } else {
        K = free_sq(false);
        sq[K] = letter(a, 'k');
    }
    for (;;) {
        DK = free_sq(false);
        if (std::abs(DK % 8 - K % 8) > 1 || std::abs(DK / 8 - K / 8) > 1) break;
    }
    sq[DK] = letter(a ^ 1, 'k');
    // A battery with the king in front: a line piece behind the attacker
    // king on a line to the defending king.
    if (rnd(5) == 0) {
        const int df = (DK % 8 > K % 8) - (DK % 8 < K % 8),
                  dr = (DK / 8 > K / 8) - (DK / 8 < K / 8);
        const int ddf = DK % 8 - K % 8, ddr = DK / 8 - K / 8;
        if (ddf == 0 || ddr == 0 || std::abs(ddf) == std::abs(ddr)) {
            const int bf = K % 8 - df, br = K / 8 - dr;
            if (bf >= 0 && bf < 8 && br >= 0 && br < 8 && !sq[bf + 8 * br])
                sq[bf + 8 * br] =
                    letter(a, (df == 0 || dr == 0) ? (rnd(2) ? 'r' : 'q') : (rnd(2) ? 'b' : 'q'));
        }
    }
    // E.p.: a defender pawn that has just stepped two, an attacker pawn beside it.
    std::string ep = "-";
    if (rnd(5) == 0) {
        const int file = rnd(8);
        const int r4 = rank_of(a ^ 1, 3);  // the defender pawn's rank after two steps
        const int s = file + 8 * r4;
        const int behind = file + 8 * rank_of(a ^ 1, 2), start = file + 8 * rank_of(a ^ 1, 1);
        if (!sq[s] && !sq[behind] && !sq[start]) {
            sq[s] = letter(a ^ 1, 'p');
            const int side = file + (rnd(2) ? 1 : -1);
            if (side >= 0 && side < 8 && !sq[side + 8 * r4]) sq[side + 8 * r4] = letter(a, 'p');
            ep = square_text(fld(behind));
            sq[behind] = sq[start] = '.';  // kept empty
        }
    }
    const int total = 5 + rnd(10);
    int placed = 0;
    for (int s = 0; s < 64; ++s) placed += sq[s] != 0;
    static const char att_figs[] = "qrrbbnnppppp";
    static const char def_figs[] = "qrbnnpppp";
    while (placed < total) {
        const bool att = rnd(8) < 5;
        const int colour = att ? a : a ^ 1;
        const char* figs = att ? att_figs : def_figs;
        const char l = figs[rnd(int(std::char_traits<char>::length(figs)))];
        int s;
        if (l == 'p' && att && rnd(3) == 0) {
            // A pawn before promotion.
            s = rnd(8) + 8 * rank_of(a, 6);
            if (sq[s]) continue;
        } else {
            s = free_sq(l == 'p');
        }
        sq[s] = letter(colour, l);
        ++placed;
    }
    for (char& c : sq)
        if (c == '.') c = 0;
    std::string fen = ts::placement_text(sq);
    fen += a == C_WHITE ? " w " : " b ";
    fen += castle.empty() ? "-" : castle;
    fen += " " + ep;
    return fen;
}

// The set-up check without its report on standard output.
inline bool setup_quiet(const Board& b) {
    std::fflush(stdout);
    FILE* keep = stdout;
    FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) return setup_check(b);
    stdout = sink;
    const bool ok = setup_check(b);
    std::fclose(sink);
    stdout = keep;
    return ok;
}

// Reads a FEN into b; false unless it is a legal set-up with the side not
// to move out of check.
inline bool load(Board& b, const std::string& fen) {
    lang.in = LANG_ENGLISH;
    ts::keep_history(b);
    board_clear(b);
    if (!fen_read(fen.c_str(), b) || !setup_quiet(b)) return false;
    const int opp = b.tomove ^ 1;
    const uint32_t own = side_mask(b.tomove);
    return !(b.b_f[king_field(b, opp)].datt & own);
}

// A neighbour of a problem position: one piece other than a king moved to
// a free square or taken off (castling and e.p. then dropped), or now and
// then the position itself.  Mates are dense around problems.
inline std::string neighbour_fen(std::mt19937& rng, const std::string& fen) {
    char sq[64] = {};
    int r = 7, f = 0;
    size_t i = 0;
    for (; i < fen.size() && fen[i] != ' '; ++i) {
        const char c = fen[i];
        if (c == '/') {
            --r;
            f = 0;
        } else if (c >= '1' && c <= '8') {
            f += c - '0';
        } else if (r >= 0 && f < 8) {
            sq[f++ + 8 * r] = c;
        }
    }
    const std::string rest = fen.substr(i);
    if (rng() % 6 == 0) return fen;
    int movable[64], n = 0;
    for (int s = 0; s < 64; ++s)
        if (sq[s] && (sq[s] | 0x20) != 'k') movable[n++] = s;
    if (n == 0) return fen;
    const int from = movable[rng() % unsigned(n)];
    const char piece = sq[from];
    sq[from] = 0;
    if (rng() % 4 != 0) {
        for (;;) {
            const int to = int(rng() % 64);
            if (sq[to] || to == from || ((piece | 0x20) == 'p' && (to < 8 || to >= 56))) continue;
            sq[to] = piece;
            break;
        }
    }
    const std::string out = ts::placement_text(sq);
    const char colour = rest.size() > 1 ? rest[1] : 'w';
    return out + " " + colour + " - -";
}

inline bool solves_unfiltered(Board& b, int depth);

// A position with a mate in 2 or a near miss (a mate in 3, no mate in 2),
// and now and then one with neither.  Its FEN is left in fen.
inline void pick_position(Board& b, std::mt19937& rng, std::string& fen) {
    for (;;) {
        fen = random_fen(rng);
        if (!load(b, fen)) continue;
        if (solves_unfiltered(b, 2) || rng() % 4 == 0 || solves_unfiltered(b, 3)) return;
    }
}

// Executes w and tries every defence: true when some defence leaves no
// mate in 1 (w cannot start a mate in 2).
inline bool fails_in_2(Board& b, const Move& w) {
    move_exec(b, w);
    Movelist replies;
    bool fails;
    if (!move_gen(b, &replies)) {
        const int d = b.tomove;
        const uint32_t att = side_mask(d ^ 1);
        fails = !(b.b_f[king_field(b, d)].datt & att);  // stalemate
    } else {
        fails = false;
        for (const Move* q = replies.ml_first; q && !fails; q = q->link) {
            move_exec(b, *q);
            fails = !do1mate(job_ctx(), b, nullptr).solved();
            move_undo(b);
        }
    }
    move_undo(b);
    return fails;
}

inline bool filter_code(int code) {
    return code == RC_FAC_KING || code == RC_FAC_AGAIN || code == RC_FAC || code == RC_M2_PIECE ||
           code == RC_M2_MOVE;
}

struct Outcome {
    bool solved = false;
    int moves = 0;
    std::set<std::string> keys;
};

inline Outcome solve(Board& b, int depth, bool filters, RefuTab* t) {
    opt.mate2_heuristic = filters;
    opt.fac_heuristic = filters;
    job_set_type(JT_MATE);
    test_acm_flags = 0;
    static Movelist sol;
    if (t) t->n_refu = t->n_solu = 0;
    const ::Verdict r = ana_dispatch(job_ctx(), b, depth, &sol, nullptr, t);
    opt.mate2_heuristic = opt.fac_heuristic = true;
    Outcome v;
    v.solved = r.solved();
    v.moves = r.moves();
    if (v.solved)
        for (const Move* m = sol.ml_first; m; m = m->link) v.keys.insert(move_coord(b, *m));
    return v;
}

inline bool solves_unfiltered(Board& b, int depth) {
    return solve(b, depth, false, nullptr).solved;
}

inline bool same(const Outcome& x, const Outcome& y) {
    return x.solved == y.solved && (!x.solved || (x.moves == y.moves && x.keys == y.keys));
}

// One position at one depth: the verdict and keys with and without the
// filters, and each first move they reject checked by execution.
struct Diff {
    bool agree = true;
    bool solved = false;
    int rejected = 0;            // root moves rejected by a filter
    int by_code[RC_COUNT] = {};  // ... by reason code
    std::string wrong_rejects;   // rejected moves that do start a mate in 2
};

inline Diff compare(Board& b, int depth, RefuTab& t) {
    Diff d;
    const Outcome off = solve(b, depth, false, nullptr);
    const Outcome on = solve(b, depth, true, &t);
    d.agree = same(off, on);
    d.solved = off.solved;
    for (int i = 0; i < t.n_refu; ++i) {
        const RefuEntry& e = t.refu_tab[i];
        if (!filter_code(e.code)) continue;
        ++d.rejected;
        ++d.by_code[e.code];
        if (!fails_in_2(b, e.move)) d.wrong_rejects += move_coord(b, e.move) + " ";
    }
    return d;
}

inline std::string fen_of(const Board& b) {
    char board[72], colour[2], castle[5], ep[3];
    fen_fields(b, board, colour, castle, ep);
    return std::string(board) + " " + colour + " " + castle + " " + ep;
}

// Every position after one attacker move and one defence, compared as a
// mate in 2: the filters at work inside a mate in 3.  Returns the number of
// positions that disagree; their FENs go to `faults`.
inline int compare_below(Board& b, RefuTab& t, std::string& faults, int& rejected) {
    int bad = 0;
    Movelist mine;
    move_gen(b, &mine);
    for (const Move* w = mine.ml_first; w; w = w->link) {
        move_exec(b, *w);
        Movelist replies;
        move_gen(b, &replies);
        for (const Move* q = replies.ml_first; q; q = q->link) {
            move_exec(b, *q);
            const Diff d = compare(b, 2, t);
            rejected += d.rejected;
            if (!d.agree || !d.wrong_rejects.empty()) {
                ++bad;
                faults +=
                    fen_of(b) + ": " + d.wrong_rejects + (d.agree ? "" : "verdicts differ") + "\n";
            }
            move_undo(b);
        }
        move_undo(b);
    }
    return bad;
}

}  // namespace m2t
