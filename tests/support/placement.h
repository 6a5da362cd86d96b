// The placement field of a FEN for a board held as 64 piece letters.
#pragma once
#include <string>

namespace ts {

// sq[rank * 8 + file] holds an English piece letter (upper case White) or 0
// for an empty square; ranks are written from 8 down to 1.
inline std::string placement_text(const char* sq) {
    std::string s;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = sq[r * 8 + f];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) s += char('0' + empty);
            empty = 0;
            s += c;
        }
        if (empty) s += char('0' + empty);
        if (r) s += '/';
    }
    return s;
}

}  // namespace ts
