// Helpers of the frame tests: run a body in a child process with its
// standard streams captured, and capture this process's standard output.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

inline std::string read_all(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

struct ChildRun {
    std::string out;
    std::string err;
    int status = -1;     // exit status, -1 when killed by a signal
    int signal = 0;      // terminating signal, 0 when it exited
};

// Runs body() in a forked child.  With merge, standard error goes into
// the same file as standard output, so their order is observable.
template <class Body>
ChildRun run_child(Body body, bool merge = false) {
    std::fflush(nullptr);
    std::FILE* fo = std::tmpfile();
    std::FILE* fe = std::tmpfile();
    pid_t pid = fork();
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
    ChildRun r;
    if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
    r.out = read_all(fo);
    r.err = read_all(fe);
    std::fclose(fo);
    std::fclose(fe);
    return r;
}

// Captures what this process writes to standard output between its
// construction and take().
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = dup(1);
        file_ = std::tmpfile();
        dup2(fileno(file_), 1);
    }
    std::string take() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::string s = read_all(file_);
        std::fclose(file_);
        file_ = nullptr;
        return s;
    }
    ~StdoutCapture() {
        if (file_) take();
    }

private:
    int saved_;
    std::FILE* file_;
};
