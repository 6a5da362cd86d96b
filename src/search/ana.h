// The request record shared by every analysis; its verdict type.
#pragma once
#include "board/board.h"
#include "ground/verdict.h"
#include "movegen/movelist.h"

struct RefuTab;

struct AnaRequest {
    Movelist* sol_list;  // receives every key at the shortest depth, or null
    Move* key_move;      // receives one key, or null
    RefuTab* refu;       // refutation table of the top level, or null
};

// Hands a key found by a solver to the request: the key slot gets a copy
// without its link (the solver's list dies with it), the solution list
// collects it.  False when no further key is wanted.
inline bool ana_take_key(const AnaRequest* req, const Move& m) {
    if (!req) return false;
    if (req->key_move) {
        *req->key_move = m;
        req->key_move->link = nullptr;
    }
    if (!req->sol_list) return false;
    *req->sol_list->ml_end++ = m;
    return true;
}
