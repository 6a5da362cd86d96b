// Why a move fails without being searched to the end: the reason codes a
// pruning rule gives for the moves it rejects, which the refutation table
// keeps and prints beside the tries.
#pragma once
#include <cstdint>

// Reason codes of a refutation table entry.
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
