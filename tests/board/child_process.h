// Runs a function in a child process and collects its standard output and
// its way of ending, for the reports that end the run.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bt {

struct ChildResult {
    int exit_status;  // exit status, or -1 when ended by a signal
    int signal;       // the signal, 0 when it exited
    std::string out;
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

template <class Fn>
ChildResult run_child(Fn fn) {
    std::fflush(stdout);
    std::fflush(stderr);
    int fd[2];
    if (pipe(fd) != 0) return {-2, 0, ""};
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        dup2(fd[1], 1);
        close(fd[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        fn();
        std::fflush(stdout);
        _exit(0);
    }
    close(fd[1]);
    ChildResult r{-1, 0, ""};
    char buf[4096];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st))
        r.exit_status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        r.signal = WTERMSIG(st);
    return r;
}

}  // namespace bt
