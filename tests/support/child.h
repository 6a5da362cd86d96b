// Runs a body in a forked child process with its standard output and
// standard error captured, and reports how the child ended.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"

namespace ts {

struct ChildRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;   // the terminating signal, 0 when it exited

    // The lines of out that begin with prefix, in order.
    std::vector<std::string> lines_starting(const std::string& prefix) const {
        std::vector<std::string> v;
        size_t p = 0;
        while (p < out.size()) {
            size_t e = out.find('\n', p);
            if (e == std::string::npos) e = out.size();
            std::string line = out.substr(p, e - p);
            if (line.compare(0, prefix.size(), prefix) == 0) v.push_back(line);
            p = e + 1;
        }
        return v;
    }
};

// Runs body() in a forked child that exits with 0 when body returns.  With
// merge, standard error goes into the same file as standard output, so
// their order is observable.
template <class Body>
ChildRun run_child(Body body, bool merge = false) {
    std::fflush(nullptr);
    std::FILE* fo = std::tmpfile();
    std::FILE* fe = std::tmpfile();
    ChildRun r;
    const pid_t pid = fork();
    if (pid < 0) {
        r.status = -2;  // no child: no test of the body can pass
        std::fclose(fo);
        std::fclose(fe);
        return r;
    }
    if (pid == 0) {
        dup2(fileno(fo), 1);
        dup2(fileno(merge ? fo : fe), 2);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
    r.out = file_text(fo);
    r.err = file_text(fe);
    std::fclose(fo);
    std::fclose(fe);
    return r;
}

}  // namespace ts
