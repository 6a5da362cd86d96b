// The refutation table: for each first move of the side to move, why it
// fails (its refutation or a reason code), and which defences were answered.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "ground/verdict.h"
#include "movegen/movelist.h"

// One entry per first move: a list never holds more.
constexpr int REFU_CAP = ML_MAX;
constexpr int SOLU_CAP = 888;

// Reason codes of an entry.
constexpr uint8_t RC_REPLY = 0;  // refuted by a reply
constexpr uint8_t RC_SOLUTION = 1;
constexpr uint8_t RC_ATT_NAKED = 2;      // defender wins the attacker's last piece
constexpr uint8_t RC_DEF_NAKED = 3;      // move takes the defender's last piece
constexpr uint8_t RC_NO_LEGAL_MOVE = 4;  // defender has no move, and that is no goal
constexpr uint8_t RC_NOT_CHECK = 5;      // direct mate at depth 1, move without check
constexpr uint8_t RC_PROM_BEATEN = 6;    // refuted like a sibling promotion
constexpr uint8_t RC_FAC_KING = 7;
constexpr uint8_t RC_FAC_AGAIN = 8;
constexpr uint8_t RC_FAC = 9;
constexpr uint8_t RC_M2_PIECE = 10;
constexpr uint8_t RC_M2_MOVE = 11;
constexpr uint8_t RC_SM_TFAC = 12;
constexpr uint8_t RC_SM1_TEST = 13;
constexpr uint8_t RC_IS_CHECK = 14;  // direct stalemate at depth 1, move with check
constexpr int RC_COUNT = 15;

inline constexpr const char* refu_reason_texts[RC_COUNT] = {"",
                                                            "SOLUTION",
                                                            "attacker naked",
                                                            "defender naked",
                                                            "no legal move",
                                                            "not a check move",
                                                            "prom beaten",
                                                            "FAC (K)",
                                                            "FAC (again)",
                                                            "FAC",
                                                            "M2: piece",
                                                            "M2: move",
                                                            "FAC (again)",
                                                            "SM-1 test",
                                                            "is a check move"};
// Text of a reason code, or null for a code without one (printed "?(%d)").
constexpr const char* refu_reason_text(int code) {
    return code >= 0 && code < RC_COUNT ? refu_reason_texts[code] : nullptr;
}
static_assert(refu_reason_text(RC_NO_LEGAL_MOVE)[0] == 'n' && refu_reason_text(15) == nullptr);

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
