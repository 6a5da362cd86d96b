// One analysis request and its outcome, handed from the job driver to the
// per-move analysis of -x and to the EPD and solution writers.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "movegen/movelist.h"
#include "search/ana.h"

struct RefuTab;
struct EpdRecord;

struct JobRun {
    int32_t depth;       // moves to analyse
    Movelist* sol_list;  // receives the key moves, or null
    Move* key_move;      // receives one key move, or null
    RefuTab* refu;       // refutation table to fill, or null
    EpdRecord* epd;      // record of the job for bulk output, or null
    Verdict result;
    double time;           // seconds used by the analysis
    uint32_t moves_start;  // executed-moves count when the analysis began
    double moves_used;     // executed moves spent by the analysis
};
