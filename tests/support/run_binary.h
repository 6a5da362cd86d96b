// Runs the built program as a separate process on an input file, with
// KALVO_OPTS taken out of its environment, and collects its standard
// output, its standard error and its exit status.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ts {

struct RunOutput {
    int status;  // exit status, -1 when the program did not exit normally
    std::string out, err;
};

inline std::string file_contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs "kalvo <options> <file>" with `input` in the file; tag names the
// scratch files, which carry the process id so that test programs running
// side by side (several build directories) do not overwrite each other's.
inline RunOutput run_kalvo(const std::string& options, const std::string& input,
                           const std::string& tag) {
    const std::string base =
        ::testing::TempDir() + "/kalvo_run_" + std::to_string(getpid()) + "_" + tag;
    const std::string in = base + ".in", out = base + ".out", err = base + ".err";
    std::ofstream(in) << input;
    const std::string cmd = "env -u KALVO_OPTS '" + std::string(KALVO_BINARY) + "' " + options +
                            " '" + in + "' >'" + out + "' 2>'" + err + "'";
    const int ws = std::system(cmd.c_str());
    RunOutput r{ws != -1 && WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, file_contents(out),
                file_contents(err)};
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

}  // namespace ts
