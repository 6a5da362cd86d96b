#include "output/refu_print.h"

#include <cstdio>

#include "board/move_exec.h"
#include "ground/options.h"
#include "output/notation.h"

namespace {

constexpr uint8_t PRINTED = 0x10;  // solu_tab reply mark while printing
constexpr int CELL = 7;            // width of a move column

const char* table_name(bool solu, int flag) {
    if (flag == 1) return solu ? "safe" : "lost";
    return solu ? "solu" : "refu";
}

// One entry: the full form names the move, the sub-line form leaves its
// column blank so that replies of one move line up beneath each other.
void entry_print(Board& b, const RefuEntry& e, bool solu, int number, bool full) {
    std::printf("%s", table_name(solu, e.flag));
    if (full)
        std::printf("%*d: %-*s", 3, number, CELL, move_text(b, e.move, notation_short7()));
    else
        std::printf(" %*d:", 10, number);
    // A reply slot without an origin holds no move, whatever else it says.
    const bool has_reply = e.reply.m_from >= 0;
    if (has_reply) {
        move_exec(b, e.move);
        std::printf(" %-*s", CELL, move_text(b, e.reply, notation_short7()));
        move_undo(b);
    } else {
        std::printf(" %-*s", CELL, "--");
    }
    std::printf(" [%3d%c]", e.value.moves(), e.value.solved() ? '+' : '-');
    if (!has_reply) std::printf("   %s", refu_reason_name(e.code));
    std::printf("\n");
}

bool printed(const RefuEntry& e) { return e.reply.m_attr & PRINTED; }

// The not yet printed solu_tab entries of `move`, as sub-lines.
void namesakes_print(Board& b, RefuTab& t, const Move& move) {
    for (int j = 0; j < t.n_solu; ++j) {
        RefuEntry& s = t.solu_tab[j];
        if (printed(s) || !refu_move_match(s.move, move)) continue;
        entry_print(b, s, true, j + 1, false);
        s.reply.m_attr |= PRINTED;
    }
}

}  // namespace

const char* refu_reason_name(int code) {
    if (const char* s = refu_reason_text(code)) return s;
    static char unknown[16];
    std::snprintf(unknown, sizeof unknown, "?(%d)", code);
    return unknown;
}

void refu_tab_print(Board* b, RefuTab* t) {
    if (!b || !t || (t->n_refu == 0 && t->n_solu == 0)) return;

    for (int j = 0; j < t->n_solu; ++j) t->solu_tab[j].reply.m_attr &= uint8_t(~PRINTED);
    for (int i = 0; i < t->n_refu; ++i) {
        entry_print(*b, t->refu_tab[i], false, i + 1, true);
        namesakes_print(*b, *t, t->refu_tab[i].move);
    }
    for (int j = 0; j < t->n_solu; ++j) {
        RefuEntry& s = t->solu_tab[j];
        if (printed(s)) continue;
        entry_print(*b, s, true, j + 1, true);
        s.reply.m_attr |= PRINTED;
        namesakes_print(*b, *t, s.move);
    }
    if (t->n_refu != 0 && t->n_solu != 0) {
        const int flag = t->refu_tab[0].flag;
        std::printf("Refu tab: %3d %s, %3d %s\n", t->n_refu, table_name(false, flag), t->n_solu,
                    table_name(true, flag));
    }
}
