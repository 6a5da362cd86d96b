// Placement, removal and replacement of pieces with exact incremental
// upkeep of the direct (datt) and x-ray (iatt) attack sets.
#include "board/board.h"

#include <cstring>

#include "board/board_bits.h"
#include "board/history.h"
#include "board/tables.h"

void board_clear(Board& b) {
    // A new position: no move made on it is left to take back.
    MoveCounters* const counters = b.counters;
    // The memset below would null these pointers too, so they are held aside and put back.
    ExecTrace* const trace = b.trace;
    History* const history = b.history;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.counters = counters;
    b.trace = trace;
    b.history = history;
    if (history) {
        history->depth = 0;
        history->held = 0;
    }
    // Everything starts as border and the 64 squares are then opened, which leaves the rim that
    // stops the line walks.
    for (Field& x : b.b_f) {
        x.f_c = C_BORDER;
        x.f_f = F_NONE;
    }
    for (int p = 0; p < 64; ++p) {
        Field& x = b.b_f[field_of64[p]];
        x.f_c = C_EMPTY;
        x.pos64 = int8_t(p);
    }
    b.tomove = C_WHITE;
    b.b_ep = -1;
    // Zero would be read as a field index, so absence needs -1.
    for (int16_t& p : b.piece) p = -1;
}

void Board::copy_position(const Board& o) {
    // history is the last member, so this copies all but that pointer.
    std::memcpy(static_cast<void*>(this), &o, offsetof(Board, history));
}

Board& Board::operator=(const Board& o) {
    if (this != &o) {
        copy_position(o);
        board_snap_drop(*this);
    }
    return *this;
}

void board_add_piece(Board& b, int colour, int figure, int field) {
    // Slots are handed out in order: the king must come first to get KING_IDX, and a colour has
    // room for 16.
    int idx = colour * 16 + b.max_piece[colour];
    Field& x = b.b_f[field];
    x.f_c = int8_t(colour);
    x.f_f = int8_t(figure);
    x.f_idx = int8_t(idx);
    b.piece[idx] = int16_t(field);
    ++b.max_piece[colour];
    ++b.b_cnt[colour];
    ++b.fig_cnt[colour][figure];
    occ_set(b, field);
    if (figure == F_PAWN) pawn_bit_set(b, colour, field);
    packed_store(b, field, packed_code(figure, colour));
    // Comes last, since it reads the colour, figure and index stored above.
    put_piece(b, field);
}

void put_piece(Board& b, int F) {
    board_snap_drop(b);
    put_piece_inline(b, F);
}

// The field must still describe the piece, whose attacks are cleared from it.
void take_piece(Board& b, int F) {
    board_snap_drop(b);
    take_piece_inline(b, F);
}

// The field stays occupied, so other pieces' lines are unchanged; the caller overwrites its entry
// afterwards.
void swap_piece(Board& b, int F, int new_idx, int new_colour, int new_fig) {
    board_snap_drop(b);
    swap_piece_inline(b, F, new_idx, new_colour, new_fig);
}

const char* colour_name(int colour) { return colour == 0 ? "white" : "black"; }
