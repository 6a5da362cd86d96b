// The exit status of whole runs of the program: 0 only when the input was
// read to its end and all output was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/run_binary.h"

namespace {

const char* const MATE2 =
    "L E\nF r3k3/8/B2R2Np/1R5B/5P2/1KP5/2B5/6b1 w q -\nz2w\n.\n"
    "F 1k6/8/1K6/8/8/8/8/R7 w - -\nz2w\n.\n";
const char* const MATE2_EPD = "1k6/8/1K6/8/8/8/8/R7 w - - dm 2; id \"rook\";\n";

std::string scratch(const std::string& tag) {
    return ::testing::TempDir() + "/kalvo_status_" + std::to_string(getpid()) + "_" + tag;
}

int exit_status(const std::string& cmd) {
    const int ws = std::system(cmd.c_str());
    return ws != -1 && WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(ExitStatus, ReadingTheInput) {
    struct Case {
        const char* what;
        const char* options;
        const char* input;
        int status;
        const char* shown;  // a line the run must print
    };
    const Case cases[] = {
        {"every job read", "", MATE2, 0, "Solution (in 2 moves):"},
        {"input ended by '..'", "", "F 1k6/8/1K6/8/8/8/8/R7 w - -\nz2w\n..\nxx\n", 0,
         "Solution (in 2 moves):"},
        {"an input error drops the later jobs", "",
         "F 1k6/8/1K6/8/8/8/8/R7 w - -\nz2w\n.\nxx\nF 1k6/8/1K6/8/8/8/8/R7 w - -\nz2w\n.\n", 1,
         "Input error in line   4: bad first character"},
        {"an input error in the first job", "", "Zz\n", 1, "Input error in line   1:"},
        {"a faulty EPD record is only skipped", "-b",
         "k7/8/1K6/8/8/8/8/7R w - e9 dm 1;\n1k6/8/1K6/8/8/8/8/R7 w - - dm 2;\n", 0,
         "Input error in line   1: bad FEN e.p. info"},
        {"check only", "-c", MATE2, 0, "Board is OK."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ts::RunOutput r = ts::run_kalvo(c.options, c.input, "read");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    }
}

// A file that cannot be opened and a directory are reported alike, with
// the system's reason, and both make the run fail, in text and in bulk mode.
TEST(ExitStatus, InputThatCannotBeRead) {
    const std::string dir = scratch("dir");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string missing = scratch("missing");
    const std::string reasons[] = {"Is a directory", "No such file or directory"};
    for (int k = 0; k < 2; ++k) {
        const std::string& name = k == 0 ? dir : missing;
        for (const char* options : {"", "-b"}) {
            SCOPED_TRACE(name + " " + options);
            const std::string out = scratch("out");
            const int status = exit_status("env -u KALVO_OPTS " + quoted(KALVO_BINARY) + " " +
                                           options + " " + quoted(name) + " >" + quoted(out));
            EXPECT_EQ(status, 1);
            const std::string text = ts::file_contents(out);
            EXPECT_NE(text.find("Cannot open '" + name + "' for reading: " + reasons[k] + "\n"),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.find("Reading job:"), std::string::npos) << text;
            std::remove(out.c_str());
        }
    }
    // Standard input that is a directory reads with an error.
    const std::string out = scratch("out");
    EXPECT_EQ(exit_status("env -u KALVO_OPTS " + quoted(KALVO_BINARY) + " <" + quoted(dir) + " >" +
                          quoted(out)),
              1);
    EXPECT_NE(ts::file_contents(out).find("Input error in line   0: read error"),
              std::string::npos);
    std::remove(out.c_str());
    rmdir(dir.c_str());
}

// Runs the program on `input` with its standard output on `out_fd` and
// SIGPIPE ignored; returns the exit status and the standard error text.
int run_into(int out_fd, const std::string& options, const std::string& input,
             std::string& err_text) {
    const std::string in = scratch("in"), err = scratch("err");
    std::ofstream(in) << input;
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_IGN);
        dup2(out_fd, 1);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(e, 2);
        unsetenv("KALVO_OPTS");
        if (options.empty())
            execl(KALVO_BINARY, KALVO_BINARY, in.c_str(), static_cast<char*>(nullptr));
        else
            execl(KALVO_BINARY, KALVO_BINARY, options.c_str(), in.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    err_text = ts::file_contents(err);
    std::remove(in.c_str());
    std::remove(err.c_str());
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

// Output that is lost is a failure: a full device, or a pipe whose reader
// has gone, with SIGPIPE ignored so that the writes themselves fail.
TEST(ExitStatus, LostOutput) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads
    struct Case {
        const char* what;
        int fd;
        const char* options;
        const char* input;
    };
    const Case cases[] = {
        {"full device", full, "", MATE2},
        {"full device, bulk mode", full, "-b", MATE2_EPD},
        {"closed pipe", fds[1], "", MATE2},
        {"closed pipe, bulk mode", fds[1], "-b", MATE2_EPD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(run_into(c.fd, c.options, c.input, err), 1);
        EXPECT_NE(err.find("cannot write standard output"), std::string::npos) << err;
    }
    close(fds[1]);
    // The same runs into a file that takes the output succeed.
    const std::string out = scratch("ok");
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string err;
    EXPECT_EQ(run_into(fd, "", MATE2, err), 0);
    EXPECT_EQ(err, "");
    close(fd);
    EXPECT_NE(ts::file_contents(out).find("Solution (in 2 moves):"), std::string::npos);
    std::remove(out.c_str());
    close(full);
}

}  // namespace
