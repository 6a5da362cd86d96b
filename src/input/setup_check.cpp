/*
 * Tests a board in three stages, each entered only while board_rep.count is still zero: piece
 * numbers, then one king per side in its slot, then e.p., castling and king capture. Later stages
 * may therefore rely on the earlier ones. Within a stage every test runs, so one call can report
 * several faults.
 */
#include "input/setup_check.h"

#include <cstdarg>
#include <cstdio>

#include "board/board.h"
#include "board/verify.h"

namespace {

__attribute__((format(printf, 1, 2))) void report(const char* fmt, ...) {
    // Longer text is cut to 127 characters plus the NUL.
    char msg[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    board_report(msg);
}

void check_piece_numbers(const Board& b, int colour) {
    const char* name = colour_name(colour);
    if (b.max_piece[colour] < 1 || b.b_cnt[colour] < 1)
        report("too few %s pieces (need >= 1)", name);
    if (b.max_piece[colour] > 16 || b.b_cnt[colour] > 16)
        report("too many %s pieces (max is %d)", name, 16);
}

void check_king(const Board& b, int colour) {
    const char* name = colour_name(colour);
    int kings = b.fig_cnt[colour][F_KING];
    if (kings == 1) {
        // The counted king may sit in another slot, so this field is range-tested before it
        // indexes b_f.
        int fld = b.piece[colour * 16 + KING_IDX];
        bool first =
            fld >= 0 && fld < BOARD_FIELDS && b.b_f[fld].f_c == colour && b.b_f[fld].f_f == F_KING;
        if (!first) report("%s king is not first %s piece", name, name);
    }
    if (kings != 1) report("need 1 %s king, but got %d", name, kings);
}

// Can the side to move capture the other king?  Only asked once both kings
// are known to sit in their slots.
void check_king_capture(const Board& b) {
    if (b.tomove != C_WHITE && b.tomove != C_BLACK) return;
    int other = b.tomove ^ 1;
    int fld = b.piece[other * 16 + KING_IDX];
    if (fld < 0 || fld >= BOARD_FIELDS) return;
    // Bits 0..15 are White's pieces, 16..31 Black's: with tomove 1 the mask is 0xFFFF0000, leaving
    // only the mover's attacks.
    uint32_t mover_bits = 0xFFFFu << (b.tomove * 16);
    if (b.b_f[fld].datt & mover_bits) report("can beat %s king", colour_name(other));
}

}  // namespace

bool setup_check(const Board& b) {
    board_rep.setup_mode = true;
    board_rep.count = 0;
    for (int colour = 0; colour < 2; ++colour) check_piece_numbers(b, colour);
    if (board_rep.count == 0)
        for (int colour = 0; colour < 2; ++colour) check_king(b, colour);
    if (board_rep.count == 0) {
        ep_check(b);
        castle_check(b, C_WHITE);
        castle_check(b, C_BLACK);
        check_king_capture(b);
    }
    board_rep.setup_mode = false;
    return board_rep.count == 0;
}
