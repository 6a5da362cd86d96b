// Shared helpers of the report tests: positions from FEN for a job, and the
// options restored after a test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../support/board_setup.h"
#include "../support/capture.h"
#include "../support/search_setup.h"
#include "acm/acm_flags.h"
#include "board/board.h"
#include "ground/options.h"
#include "input/job.h"

namespace reptest {

using ts::capture_stdout;
using ts::legal_move;
using ts::sq;

// The position of a FEN in English, for a job of the given type without
// the memory.
inline bool load(Board& b, const char* fen, int jobtype = JT_MATE) {
    lang.out = LANG_ENGLISH;
    job_set_type(jobtype);
    return ts::load_fen(b, fen);
}

// Restores the options a test changes.
struct OptionGuard {
    Options saved = opt;
    Languages saved_lang = lang;
    ~OptionGuard() {
        opt = saved;
        lang = saved_lang;
        job_set_type(JT_MATE);
    }
};

// A printed tree line with its tabs expanded to the next multiple of 8.
inline std::string expand_tabs(const std::string& line) {
    std::string x;
    for (char ch : line) {
        if (ch == '\t')
            x.append(8 - x.size() % 8, ' ');
        else
            x += ch;
    }
    return x;
}

}  // namespace reptest
