// Fuzz target: arbitrary input files through the job reader and the job
// driver.  The first byte chooses the options, one bit each.  Jobs are
// solved at most two moves deep so that every input stays fast; deeper
// searches are the business of the search tests.  The board check around
// every move (-d) keeps the jobs one move deep: with -x and -l at two
// moves it made single inputs run for minutes under the sanitizers.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t bits = data[0];
    std::vector<std::string> words;
    if (bits & 0x01) words.push_back("-b");
    if (bits & 0x02) words.push_back("-c");
    words.push_back("-z");
    const bool debug = bits & 0x20;
    words.push_back(bits & 0x04 || debug ? "1" : "2");
    if (bits & 0x08) words.push_back("-x");
    if (bits & 0x10) words.push_back("-l");
    if (debug) words.push_back("-d");
    if (bits & 0x40) words.push_back("-m");
    fuzz::apply_options(words);
    fuzz::run_file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
