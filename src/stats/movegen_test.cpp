/*
 * Runs the full generator and then the mate-move generator on the same board and list, printing
 * the first result before the second run overwrites it.
 */
#include "stats/movegen_test.h"

#include <cstdio>

#include "board/verify.h"
#include "movegen/check_attr.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"
#include "output/notation.h"

void print_movelist_check(const Board& b, Movelist& l) {
    movelist_print(b, l);
    std::printf("Short notation with check attributes...\n");
    // This must follow the long listing, since it reorders the list that the short one then walks.
    ml_ck_attr(b, l);
    const int flags = notation_short7();
    for (const Move* m = l.ml_first; m; m = m->link) std::printf("\t%s\n", move_text(b, *m, flags));
}

void movegen_test(Board& b, Movelist& l) {
    board_dump(b);
    std::printf("move generator test:\n");
    std::printf("... returns %d\n", move_gen(b, &l));
    print_movelist_check(b, l);
    std::printf("mate move generator test:\n");
    std::printf("... returns %d\n", move1gen(b, l));
    print_movelist_check(b, l);
    std::printf("end of move generator test.\n");
}
