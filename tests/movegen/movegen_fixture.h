// Shared helpers of the generator tests: moves of a list as text, the perft
// count and the data set of reference counts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "movegen/move_gen.h"

namespace mgtest {

using ts::coord_text;
using ts::king_attacked;
using ts::load_fen;
using ts::same_position;
using ts::sq;

// Moves in list order.
inline std::vector<std::string> list_moves(const Board& b, const Movelist& l) {
    std::vector<std::string> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(coord_text(b, *m));
    return v;
}

inline const Move* find_move(const Board& b, const Movelist& l, const std::string& text) {
    for (const Move* m = l.ml_first; m; m = m->link)
        if (coord_text(b, *m) == text) return m;
    return nullptr;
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

}  // namespace mgtest
