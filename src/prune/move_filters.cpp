/*
 * Writes each skipped move to stdout on its own line; trace_fac_king prints a prefix, then calls
 * trace_skip.
 */
#include "prune/move_filters.h"

#include <cstdio>

#include "board/names.h"

void trace_skip(const char* what, const Board& b, const Move& w) {
    std::fputs(what, stdout);
    move_print_long(b, w);
    std::fputs("\n", stdout);
}

void trace_fac_king(uint8_t mask, const Board& b, const Move& w) {
    std::printf("fackm %02x skips\t", mask);
    trace_skip("", b, w);
}
