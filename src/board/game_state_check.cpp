/*
 * Compares the stored e.p. field and castling rights with the pieces on the board and reports what
 * does not fit. Both functions only read the Board. An e.p. field past the array ends its test at
 * once, whereas a king away from home does not stop the rook tests, so one call can report several
 * faults.
 */
#include "board/game_state_check.h"

#include <cstdio>

#include "board/tables.h"
#include "board/verify.h"

void ep_check(BoardReport& rep, const Board& b) {
    if (b.b_ep < 0) return;
    if (b.b_ep >= BOARD_FIELDS) {
        board_report(rep, "illegal b_ep");
        return;
    }
    const int c = b.tomove & 1;
    const Field& p = b.b_f[b.b_ep];
    if (p.f_c != (c ^ 1) || p.f_f != F_PAWN) board_report(rep, "missing e.p. target");
    // A field behind that lies outside the field array counts as blocked.
    const int over = b.b_ep + pawn_fwd[c], start = b.b_ep + 2 * pawn_fwd[c];
    auto empty = [&b](int f) { return f >= 0 && f < BOARD_FIELDS && b.b_f[f].f_c == C_EMPTY; };
    if (!empty(over) || !empty(start)) board_report(rep, "bad e.p. target");
}

void castle_check(BoardReport& rep, const Board& b, int colour) {
    const unsigned rights = b.b_castle[colour];
    if (!(rights & 3)) return;
    char msg[64];
    if (king_field(b, colour) != king_home[colour]) {
        std::snprintf(msg, sizeof msg, "missing %s king for castling", colour_name(colour));
        board_report(rep, msg);
    }
    auto own_rook = [&b, colour](int f) {
        return b.b_f[f].f_c == colour && b.b_f[f].f_f == F_ROOK;
    };
    if ((rights & 1) && !own_rook(castle_rook[colour])) {
        std::snprintf(msg, sizeof msg, "missing %s rook for O-O", colour_name(colour));
        board_report(rep, msg);
    }
    if ((rights & 2) && !own_rook(castle_rook[colour + 2])) {
        std::snprintf(msg, sizeof msg, "missing %s rook for O-O-O", colour_name(colour));
        board_report(rep, msg);
    }
}
