// Test helpers of the board tests: an independent from-scratch computation
// of the attack sets and of the derived members, and moves by their squares.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/board_setup.h"
#include "board/board.h"

namespace bt {

using ts::place_pieces;
using ts::same_position;
using ts::sq;

// Attack sets recomputed from the occupation alone, with file/rank
// coordinates instead of the border fields.
struct Attacks {
    // Both sets are indexed by field and hold bit 1 << f_idx for each attacking piece. datt has
    // the pieces that reach the field directly, iatt the sliders that reach it through exactly one
    // other piece.
    uint32_t datt[BOARD_FIELDS];
    uint32_t iatt[BOARD_FIELDS];
};

inline bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Everything starts at zero and only fields on the board receive bits, so the border fields stay
// 0, and attacks_exact demands the same of the Board.
inline Attacks recompute(const Board& b) {
    Attacks a;
    std::memset(&a, 0, sizeof a);
    static const int kn[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                                 {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    static const int kg[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                 {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const Field& x = b.b_f[field_at(f, r)];
            if (x.f_c != C_WHITE && x.f_c != C_BLACK) continue;
            const uint32_t bit = 1u << x.f_idx;
            // Drops targets off the board, so the pawn, knight and king cases need no range
            // checks. What stands on the target does not matter: a field held by an own piece
            // counts as attacked too.
            auto hit = [&](int ff, int rr, uint32_t* set) {
                if (on_board(ff, rr)) set[field_at(ff, rr)] |= bit;
            };
            switch (x.f_f) {
                case F_PAWN: {
                    // Pawns attack both diagonals whether or not a piece stands there. Their
                    // forward steps are moves, not attacks, and are left out.
                    int dr = x.f_c == C_WHITE ? 1 : -1;
                    hit(f - 1, r + dr, a.datt);
                    hit(f + 1, r + dr, a.datt);
                    break;
                }
                case F_KNIGHT:
                    for (auto& d : kn) hit(f + d[0], r + d[1], a.datt);
                    break;
                case F_KING:
                    for (auto& d : kg) hit(f + d[0], r + d[1], a.datt);
                    break;
                default: {
                    // Directions 0 to 3 of kg are straight and 4 to 7 diagonal. A rook skips the
                    // second half, a bishop the first and a queen neither, so the order of kg
                    // matters here.
                    for (int n = 0; n < 8; ++n) {
                        bool diag = n >= 4;
                        if (x.f_f == F_ROOK && diag) continue;
                        if (x.f_f == F_BISHOP && !diag) continue;
                        int blockers = 0;
                        // The ray ends at the second piece met, and a field is marked before its
                        // own piece is counted. For a rook on a1 with pieces on a3 and a6, a2 and
                        // a3 go to datt, a4 to a6 go to iatt, and a7 gets nothing.
                        for (int k = 1; blockers < 2; ++k) {
                            int ff = f + k * kg[n][0], rr = r + k * kg[n][1];
                            if (!on_board(ff, rr)) break;
                            hit(ff, rr, blockers == 0 ? a.datt : a.iatt);
                            if (b.b_f[field_at(ff, rr)].f_c != C_EMPTY) ++blockers;
                        }
                    }
                }
            }
        }
    return a;
}

// Every attack set of the Board equals the recomputation.
inline ::testing::AssertionResult attacks_exact(const Board& b) {
    Attacks a = recompute(b);
    for (int i = 0; i < BOARD_FIELDS; ++i) {
        if (b.b_f[i].datt != a.datt[i] || b.b_f[i].iatt != a.iatt[i])
            return ::testing::AssertionFailure()
                   << "field " << i << " datt " << std::hex << b.b_f[i].datt << " want "
                   << a.datt[i] << " iatt " << b.b_f[i].iatt << " want " << a.iatt[i];
    }
    return ::testing::AssertionSuccess();
}

// Counts, bitmaps, packed board and piece table agree with the fields.
inline ::testing::AssertionResult derived_exact(const Board& b) {
    // Element types and array orders have to match those of the Board, because the results are
    // compared byte by byte with memcmp.
    int8_t cnt[2] = {0, 0}, figs[2][6] = {};
    uint8_t occ[8] = {}, bau[2][8] = {}, packed[32] = {};
    int16_t piece[32];
    uint32_t sliders = 0;
    // An index without a piece on the board must hold -1, as after a capture.
    for (auto& p : piece) p = -1;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            int fld = field_at(f, r);
            const Field& x = b.b_f[fld];
            if (x.f_c != C_WHITE && x.f_c != C_BLACK) continue;
            ++cnt[x.f_c];
            ++figs[x.f_c][x.f_f];
            occ[r] |= uint8_t(1 << f);
            if (x.f_f == F_PAWN) bau[x.f_c][r] |= uint8_t(1 << f);
            // Two fields share a byte, the even one in the low half. e1 is p = 4, the low half of
            // byte 2; d8 is p = 59, the high half of byte 29.
            int p = r * 8 + f;
            packed[p / 2] |= uint8_t(packed_code(x.f_f, x.f_c) << (p % 2 * 4));
            piece[x.f_idx] = int16_t(fld);
            // Relies on the sliding figures having adjacent numbers from F_BISHOP to F_QUEEN.
            if (x.f_f >= F_BISHOP && x.f_f <= F_QUEEN) sliders |= 1u << x.f_idx;
        }
    if (std::memcmp(cnt, b.b_cnt, 2)) return ::testing::AssertionFailure() << "b_cnt";
    if (std::memcmp(figs, b.fig_cnt, 12)) return ::testing::AssertionFailure() << "fig_cnt";
    if (std::memcmp(occ, b.b_fig, 8)) return ::testing::AssertionFailure() << "b_fig";
    if (std::memcmp(bau, b.b_bau, 16)) return ::testing::AssertionFailure() << "b_bau";
    if (std::memcmp(packed, b.b_packed, 32)) return ::testing::AssertionFailure() << "b_packed";
    if (std::memcmp(piece, b.piece, sizeof piece)) return ::testing::AssertionFailure() << "piece";
    if (sliders != b.b_sliders) return ::testing::AssertionFailure() << "b_sliders";
    return ::testing::AssertionSuccess();
}

// fig is the figure that stands on the target afterwards, so a promotion passes the new piece.
// Nothing here marks castling or en passant; move_exec has to tell them from the fields and the
// position.
inline Move mv(const char* from, const char* to, int fig) {
    Move m{};
    m.m_from = int16_t(sq(from));
    m.m_to = int16_t(sq(to));
    m.m_fig = int8_t(fig);
    return m;
}

}  // namespace bt
