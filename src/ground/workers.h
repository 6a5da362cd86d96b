// The threads that share the work of one job (-j N): the caller and N - 1
// threads of the C library, started on the first request and kept for the
// run.  A batch of numbered tasks is handed out in number order, each task
// to whichever thread is free; the call returns when every task is done.
#pragma once

constexpr int MAX_WORKERS = 64;

// The processors online, at least 1 and at most MAX_WORKERS.
int cores_online();

// task(arg, worker, number) for every number from 0 to count - 1; worker is
// the thread's index, 0 for the caller, below workers.  Runs everything on
// the caller when workers is 1 or the threads cannot be started.
using WorkerTask = void (*)(void* arg, int worker, int number);
void workers_run(int workers, int count, WorkerTask task, void* arg);

// The threads started so far, besides the caller.
int workers_started();
