// Random positions of little material for the tests that judge an
// analysis against a plain search.
#pragma once
#include <cstdlib>
#include <cstring>
#include <random>

#include "board/board.h"
#include "board_attach.h"
#include "board_setup.h"

namespace ts {

// Kings apart, pawns off the first and last rank, the side not to move not
// in check.  The attacker (white or black) draws from att_figs.
inline void random_position(Board& b, std::mt19937& rng, int n_att, int n_def, const char* att_figs,
                            const char* def_figs) {
    for (;;) {
        keep_history(b);
        board_clear(b);
        int occ[64] = {};
        const int wk = int(rng() % 64);
        int bk;
        do bk = int(rng() % 64);
        while (std::abs(bk % 8 - wk % 8) <= 1 && std::abs(bk / 8 - wk / 8) <= 1);
        occ[wk] = occ[bk] = 1;
        board_add_piece(b, C_WHITE, F_KING, field_at(wk % 8, wk / 8));
        board_add_piece(b, C_BLACK, F_KING, field_at(bk % 8, bk / 8));
        const int att = int(rng() % 2);
        for (int side = 0; side < 2; ++side) {
            const int colour = side == 0 ? att : att ^ 1;
            const char* figs = side == 0 ? att_figs : def_figs;
            const int count = int(rng() % ((side == 0 ? n_att : n_def) + 1));
            for (int i = 0; i < count; ++i) {
                const int fig = fig_of_letter(figs[rng() % std::strlen(figs)]);
                int s;
                do s = int(rng() % 64);
                while (occ[s] || (fig == F_PAWN && (s < 8 || s >= 56)));
                occ[s] = 1;
                board_add_piece(b, colour, fig, field_at(s % 8, s / 8));
            }
        }
        b.tomove = int8_t(att);
        if (!king_attacked(b, att ^ 1)) return;
    }
}

}  // namespace ts
