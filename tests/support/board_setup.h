// Boards for tests: squares by name, pieces placed from the placement field
// of a FEN in a chosen order, whole positions read with the FEN reader,
// moves as coordinate text and found by it, check by the attack sets, and
// Boards compared member by member.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/history.h"
#include "board_attach.h"
#include "ground/options.h"
#include "input/fen.h"
#include "movegen/move_gen.h"

namespace ts {

// Field index of a square name such as "e4".
inline int sq(const char* s) { return field_at(s[0] - 'a', s[1] - '1'); }

inline std::string square_name(int fld) {
    return std::string{char('a' + field_file(fld)), char('1' + field_rank(fld))};
}

// Figure of an English piece letter of either case, F_NONE for others.
inline int fig_of_letter(char l) {
    switch (l | 0x20) {
        case 'p': return F_PAWN;
        case 'n': return F_KNIGHT;
        case 'b': return F_BISHOP;
        case 'r': return F_ROOK;
        case 'q': return F_QUEEN;
        case 'k': return F_KING;
    }
    return F_NONE;
}

// The order in which place_pieces hands out the piece indices; the kings
// come first in both.
enum class Order {
    reading,    // then the other pieces as the FEN lists them, a8 .. h1
    by_figure,  // then per colour queens, rooks, bishops, knights, pawns,
                // white from rank 1 up, black from rank 8 down, files a .. h
};

// Fills a cleared Board from a FEN placement ("6k1/5ppp/8/..."; the text
// may go on after a blank).  Castling rights none, no e.p. pawn.
inline void place_pieces(Board& b, const char* placement, int tomove = C_WHITE,
                         Order order = Order::reading) {
    attach(b);  // first: the history the board had may be gone
    board_clear(b);
    b.tomove = int8_t(tomove);
    char grid[8][8] = {};  // [rank][file]: the letter, 0 for an empty square
    int rank = 7, file = 0;
    for (const char* p = placement; *p && *p != ' '; ++p) {
        if (*p == '/') {
            --rank;
            file = 0;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
        } else {
            ASSERT_NE(fig_of_letter(*p), F_NONE) << placement;
            ASSERT_TRUE(rank >= 0 && file < 8) << placement;
            grid[rank][file++] = *p;
        }
    }
    auto add = [&](int r, int f) {
        const char l = grid[r][f];
        board_add_piece(b, l >= 'a' ? C_BLACK : C_WHITE, fig_of_letter(l), field_at(f, r));
    };
    auto is = [&](int r, int f, int fig, int colour) {
        const char l = grid[r][f];
        return l && fig_of_letter(l) == fig && (l >= 'a') == (colour == C_BLACK);
    };
    if (order == Order::reading) {
        for (int kings = 1; kings >= 0; --kings)
            for (int r = 7; r >= 0; --r)
                for (int f = 0; f < 8; ++f)
                    if (grid[r][f] && (fig_of_letter(grid[r][f]) == F_KING) == (kings == 1))
                        add(r, f);
        return;
    }
    static constexpr int figures[6] = {F_KING, F_QUEEN, F_ROOK, F_BISHOP, F_KNIGHT, F_PAWN};
    for (int pass = 0; pass < 2; ++pass)  // the kings, then the rest
        for (int colour = 0; colour < 2; ++colour)
            for (int k = pass; k < (pass == 0 ? 1 : 6); ++k)
                for (int i = 0; i < 8; ++i)
                    for (int f = 0; f < 8; ++f) {
                        const int r = colour == C_WHITE ? i : 7 - i;
                        if (is(r, f, figures[k], colour)) add(r, f);
                    }
}

// A whole FEN read by the program's reader with English piece letters.
inline bool load_fen(Board& b, const char* fen) {
    lang.in = LANG_ENGLISH;
    attach(b);  // first: the history the board had may be gone
    board_clear(b);
    return fen_read(fen, b);
}

// From-to coordinates with the promotion letter: "e2e4", "e7e8q".
inline std::string coord_text(const Board& b, const Move& m) {
    std::string s = square_name(m.m_from) + square_name(m.m_to);
    if (b.b_f[m.m_from].f_f == F_PAWN && m.m_fig != F_PAWN) s += "pnbrqk"[m.m_fig];
    return s;
}

// The king of colour c stands attacked, by the attack sets of the Board.
inline bool king_attacked(const Board& b, int c) {
    const uint32_t opp = side_mask(c ^ 1);
    return (b.b_f[king_field(b, c)].datt & opp) != 0;
}

inline bool side_in_check(const Board& b) { return king_attacked(b, b.tomove); }

// The legal move given as coordinates ("e2e4", "e7e8q"; without a letter
// the first promotion of the list), unlinked; m_from -1 when there is none.
inline Move find_legal(const Board& b, const char* coord) {
    Movelist l;
    move_gen(b, &l);
    const int from = sq(coord), to = sq(coord + 2);
    const int fig = coord[4] ? fig_of_letter(coord[4]) : F_NONE;
    for (const Move* m = l.ml_first; m; m = m->link)
        if (m->m_from == from && m->m_to == to && (fig == F_NONE || m->m_fig == fig)) {
            Move c = *m;
            c.link = nullptr;
            return c;
        }
    Move none{};
    none.m_from = -1;
    return none;
}

// find_legal, and a test failure when the move is not there.
inline Move legal_move(const Board& b, const char* coord) {
    const Move m = find_legal(b, coord);
    if (m.m_from < 0) ADD_FAILURE() << "no legal move " << coord;
    return m;
}

// The same position with the same state: every member, f_idx only where a
// piece stands.  The moves made on each are not compared: a copy of a
// board keeps none of them.
inline ::testing::AssertionResult same_position(const Board& a, const Board& b) {
    for (int i = 0; i < BOARD_FIELDS; ++i) {
        const Field &x = a.b_f[i], &y = b.b_f[i];
        const bool occupied = x.f_c == C_WHITE || x.f_c == C_BLACK;
        if (x.f_c != y.f_c || x.f_f != y.f_f || x.pos64 != y.pos64 || x.datt != y.datt ||
            x.iatt != y.iatt || (occupied && x.f_idx != y.f_idx))
            return ::testing::AssertionFailure() << "field " << i;
    }
#define TS_SAME(m) \
    if (std::memcmp(&a.m, &b.m, sizeof a.m)) return ::testing::AssertionFailure() << #m
    TS_SAME(tomove);
    TS_SAME(b_ep);
    TS_SAME(b_castle);
    TS_SAME(piece);
    TS_SAME(max_piece);
    TS_SAME(b_cnt);
    TS_SAME(b_fig);
    TS_SAME(b_bau);
    TS_SAME(b_packed);
    TS_SAME(fig_cnt);
    TS_SAME(b_sliders);
#undef TS_SAME
    return ::testing::AssertionSuccess();
}

}  // namespace ts
