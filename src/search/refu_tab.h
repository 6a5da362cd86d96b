// The refutation table: for each first move of the side to move, why it
// fails (its refutation or a reason code), and which defences were answered.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "ground/verdict.h"
#include "movegen/movelist.h"
#include "prune/reasons.h"

// One entry per first move: a list never holds more.
constexpr int REFU_CAP = ML_MAX;
constexpr int SOLU_CAP = 888;

struct RefuEntry {
    Move move;      // the first move
    Move reply;     // refuting or answered reply; none = from -1, to -1, m_fig 255
    Verdict value;  // the verdict after the reply, or fails within d - 1 for a reason at depth d
    uint8_t code;   // reason code; 1 in solu_tab
    uint8_t flag;   // 1: noted by the every-first-move analysis ("lost"/"safe")
};

struct RefuTab {
    int32_t n_refu;
    int32_t n_solu;
    RefuEntry refu_tab[REFU_CAP];
    RefuEntry solu_tab[SOLU_CAP];
};

// True for a reply slot that holds no move.
bool refu_reply_none(const Move& m);
// Two moves match when from, to and m_fig agree.
bool refu_move_match(const Move& a, const Move& b);

// Finds the entry of `move` (and `reply`, when given) or appends one while
// *count < capacity; null when the table is full or an argument is absent.
RefuEntry* refu_find_add(RefuEntry* table, int capacity, int32_t* count, const Move* move,
                         const Move* reply);
void refu_note(RefuTab* t, const Move* move, const Move* reply, int code, Verdict value, int flag);
void refu_note_reason(RefuTab* t, const Move* move, int code, int depth);
void refu_note_reply(RefuTab* t, const Move* move, const Move* reply, Verdict value);
void refu_note_lost(RefuTab* t, const Move* move, const Move* reply, Verdict value);
void solu_note(RefuTab* t, const Move* move, const Move* reply, Verdict value, int flag);
void solu_note_answered(RefuTab* t, const Move* move, const Move* reply, Verdict value);
