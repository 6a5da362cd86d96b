// Shared helpers of the generator tests: positions from FEN, square names,
// the perft count and the data set of reference counts.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move_exec.h"
#include "frame/options.h"
#include "input/fen.h"
#include "movegen/move_gen.h"

namespace mgtest {

// Field index of a square name such as "e4".
inline int sq(const char* s) { return field_at(s[0] - 'a', s[1] - '1'); }

inline std::string sq_name(int fld) {
    return std::string{char('a' + field_file(fld)), char('1' + field_rank(fld))};
}

// Long coordinate text of a move, with the promotion letter: "e7e8q".
inline std::string move_str(const Board& b, const Move& m) {
    std::string s = sq_name(m.m_from) + sq_name(m.m_to);
    if (b.b_f[m.m_from].f_f == F_PAWN && m.m_fig != F_PAWN) s += "pnbrqk"[m.m_fig];
    return s;
}

// Moves in list order.
inline std::vector<std::string> list_moves(const Board& b, const Movelist& l) {
    std::vector<std::string> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(move_str(b, *m));
    return v;
}

inline const Move* find_move(const Board& b, const Movelist& l, const std::string& text) {
    for (const Move* m = l.ml_first; m; m = m->link)
        if (move_str(b, *m) == text) return m;
    return nullptr;
}

inline bool load(Board& b, const char* fen) {
    lang.in = LANG_ENGLISH;
    board_clear(b);
    return fen_read(fen, b);
}

// True when the king of colour c stands attacked.
inline bool king_attacked(const Board& b, int c) {
    const uint32_t opp = 0xFFFFu << (16 * (c ^ 1));
    return (b.b_f[b.piece[c * 16 + KING_IDX]].datt & opp) != 0;
}

// A position the search can meet: the side not to move is not in check.
inline bool playable(const Board& b) { return !king_attacked(b, b.tomove ^ 1); }

inline uint64_t perft(Board& b, int depth) {
    Movelist l;
    move_gen(b, &l);
    if (depth <= 1) return uint64_t(ml_count(l));
    uint64_t n = 0;
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        n += perft(b, depth - 1);
        move_undo(b);
    }
    return n;
}

struct PerftRecord {
    std::string fen;
    std::vector<uint64_t> counts;
};

// Reads tests/data/perft.jsonl: {"fen": "...", "perft": [n1, n2, n3]}.
inline std::vector<PerftRecord> perft_data() {
    std::vector<PerftRecord> out;
    std::ifstream in(std::string(KALVO_TEST_DATA) + "/perft.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        const size_t f = line.find("\"fen\"");
        const size_t q1 = line.find('"', line.find(':', f) + 1);
        const size_t q2 = line.find('"', q1 + 1);
        const size_t p = line.find('[', line.find("\"perft\""));
        if (f == std::string::npos || q2 == std::string::npos || p == std::string::npos) continue;
        PerftRecord r;
        r.fen = line.substr(q1 + 1, q2 - q1 - 1);
        const char* s = line.c_str() + p + 1;
        char* end = nullptr;
        for (;;) {
            const unsigned long long v = std::strtoull(s, &end, 10);
            if (end == s) break;
            r.counts.push_back(v);
            s = end;
            while (*s == ',' || *s == ' ') ++s;
        }
        out.push_back(r);
    }
    return out;
}

// Every byte of the Board that holds the position: all but the free part
// of the undo stack below b_usp and the piece index of empty fields, which
// means nothing there (a vacated field may keep its last occupant's).
inline bool same_board(const Board& a, const Board& b) {
    static Board x, y;
    x = a;
    y = b;
    for (int i = 0; i < BOARD_FIELDS; ++i) {
        if (x.b_f[i].f_c > C_BLACK) x.b_f[i].f_idx = 0;
        if (y.b_f[i].f_c > C_BLACK) y.b_f[i].f_idx = 0;
    }
    if (std::memcmp(&x, &y, offsetof(Board, b_undo)) != 0) return false;
    return std::memcmp(a.b_undo + a.b_usp, b.b_undo + b.b_usp,
                       sizeof(int16_t) * size_t(UNDO_WORDS - a.b_usp)) == 0;
}

}  // namespace mgtest
