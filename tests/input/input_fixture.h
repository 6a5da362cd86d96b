// Helpers of the input tests: feed a text to the reader through a
// temporary file and look at what it read and printed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "board/board.h"
#include "ground/options.h"
#include "input/job.h"
#include "input/reader.h"

using ts::capture_stdout;

// A temporary input file holding `text` (bytes as given, NULs included).
struct InputFile {
    std::string path;
    explicit InputFile(const std::string& text) {
        char name[] = "/tmp/kalvo_input_XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            if (write(fd, text.data(), text.size()) != ssize_t(text.size())) path.clear();
            close(fd);
        }
    }
    ~InputFile() { std::remove(path.c_str()); }
};

// Process-wide settings back to their start values.
inline void input_defaults() {
    opt = Options{};
    lang = Languages{};
    job = Job{};
}

// What the reader did with one file: the depth of each read_job call (up to
// and including the first 0, as the job driver stops there) and the output
// after the "Input file:" line.
struct ReadRun {
    std::vector<int> depths;
    std::string out;
    Board board;  // the board of the last job read
};

inline void read_all(const std::string& text, ReadRun& run, int max_calls = 8) {
    InputFile f(text);
    std::string out = capture_stdout([&] {
        input_open(f.path.c_str());
        for (int i = 0; i < max_calls; ++i) {
            int d = read_job(run.board, nullptr, 5);
            run.depths.push_back(d);
            if (d == 0) break;
        }
    });
    std::string head = "Input file: '" + f.path + "'\n";
    run.out = out.compare(0, head.size(), head) == 0 ? out.substr(head.size()) : "<" + out;
}

inline std::string error_text(int line, const std::string& msg, const std::string& input) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d", line);
    return std::string("Input error in line ") + num + ": " + msg + "\nInput line = '" + input +
           "'\n";
}

// The occupant of a square given by name, as colour/figure/index.
struct Occupant {
    int colour, fig, idx;
    bool operator==(const Occupant&) const = default;
};
inline Occupant at(const Board& b, const char* sq) {
    const Field& f = b.b_f[field_at(sq[0] - 'a', sq[1] - '1')];
    if (f.f_c != C_WHITE && f.f_c != C_BLACK) return {f.f_c, f.f_f, -1};
    return {f.f_c, f.f_f, f.f_idx};
}
