// Bookkeeping of the occupancy bitmaps and the packed board beside the
// fields; shared by the set-up placement and the move execution.
#pragma once
#include "board/board.h"

inline void occ_set(Board& b, int fld) {
    b.b_fig[field_rank(fld)] = uint8_t(b.b_fig[field_rank(fld)] | (1u << field_file(fld)));
}
inline void occ_clear(Board& b, int fld) {
    b.b_fig[field_rank(fld)] = uint8_t(b.b_fig[field_rank(fld)] & ~(1u << field_file(fld)));
}
inline void pawn_bit_set(Board& b, int colour, int fld) {
    uint8_t& x = b.b_bau[colour][field_rank(fld)];
    x = uint8_t(x | (1u << field_file(fld)));
}
inline void pawn_bit_clear(Board& b, int colour, int fld) {
    uint8_t& x = b.b_bau[colour][field_rank(fld)];
    x = uint8_t(x & ~(1u << field_file(fld)));
}
// Stores code (0 = empty) in the nibble of the field's square.
inline void packed_store(Board& b, int fld, unsigned code) {
    int p = b.b_f[fld].pos64;
    uint8_t& x = b.b_packed[p >> 1];
    if (p & 1)
        x = uint8_t((x & 0x0f) | (code << 4));
    else
        x = uint8_t((x & 0xf0) | code);
}
inline unsigned packed_read(const Board& b, int p) {
    return (b.b_packed[p >> 1] >> ((p & 1) * 4)) & 15u;
}
