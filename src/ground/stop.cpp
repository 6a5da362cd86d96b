#include "ground/stop.h"

#include <cstdlib>

#include "ground/stdout_check.h"

volatile std::sig_atomic_t stop_signal = 0;

namespace {

extern "C" void note_stop_signal(int sig) { stop_signal = sig; }

struct sigaction saved_int, saved_term;

// A signal the run inherited as ignored (a job started in the background
// by a shell without job control) stays ignored.
void catch_signal(int sig, struct sigaction* saved) {
    struct sigaction sa = {};
    sa.sa_handler = note_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Restarted system calls: a write to a slow pipe must not fail half-way.
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, saved);
    if (saved->sa_handler == SIG_IGN) sigaction(sig, saved, nullptr);
}

}  // namespace

StopSignalsCaught::StopSignalsCaught() {
    catch_signal(SIGINT, &saved_int);
    catch_signal(SIGTERM, &saved_term);
}

StopSignalsCaught::~StopSignalsCaught() {
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGTERM, &saved_term, nullptr);
}

void stop_exit() {
    stdout_flush_checked();
    std::exit(128 + int(stop_signal));
}
