// What both fuzz targets share: one run of the program's own file
// processing over a text, with the options a run would have, and the
// process-wide state put back as a fresh run finds it.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/cli.h"
#include "frame/driver.h"
#include "ground/clock.h"
#include "ground/options.h"
#include "input/job.h"

namespace fuzz {

// The program writes its results to standard output; the fuzzer only
// looks for crashes and sanitizer reports, so the results are dropped.
inline void init() {
    if (!std::freopen("/dev/null", "w", stdout)) std::perror("/dev/null");
    clock_start();
}

// The option words of one run, as on a command line.
inline void apply_options(const std::vector<std::string>& words) {
    opt = Options{};
    lang = Languages{};
    job = Job{};
    banner_printed = false;
    std::vector<const char*> argv{"kalvo"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    options_scan(int(argv.size()), argv.data(), 1, nullptr);
    // A small transposition table keeps the runs short; each run of a file
    // makes its own, so the runs stay independent of each other.
    opt.mem_mb = 1;
}

// Processes `text` as the input file of a run.
inline void run_file(const std::string& text) {
    static const std::string path = "/tmp/kalvo_fuzz_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    process_file(path.c_str());
    std::remove(path.c_str());
}

}  // namespace fuzz
