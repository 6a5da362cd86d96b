// What a long analysis shares with whoever watches it: the request to stop
// that SIGINT or SIGTERM makes, and the report at the end of each iteration
// of the analysis the driver asked for.
//
// The flag is a global because a signal handler can reach nothing else;
// the handler only sets it, and the search reads it at one safe point and
// returns what it has proven.
#pragma once
#include <csignal>

// The signal that asked the run to stop, or 0.
extern volatile std::sig_atomic_t stop_signal;
inline bool stop_requested() { return stop_signal != 0; }

// While it lives, SIGINT and SIGTERM set stop_signal instead of ending the
// run; before and after, they keep the action they had, so that a run that
// waits for input still ends at once.
struct StopSignalsCaught {
    StopSignalsCaught();
    ~StopSignalsCaught();
    StopSignalsCaught(const StopSignalsCaught&) = delete;
    StopSignalsCaught& operator=(const StopSignalsCaught&) = delete;
};

// Ends a stopped run: standard output is flushed (checked), the status is
// 128 + the signal, as a shell reports a command that a signal ended.
[[noreturn]] void stop_exit();

// The end of an iteration of the analysis at the top of the job (the one
// asked for keys): depth `h` of `goal` done, solved or proven to fail at h.
using IterationWatch = void (*)(int h, int goal, bool solved);
// Null while nobody watches.
extern IterationWatch iteration_watch;
inline void iteration_done(int h, int goal, bool solved) {
    if (iteration_watch) iteration_watch(h, goal, solved);
}
