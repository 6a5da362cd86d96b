// The threads that share the work of one job (-j N): the caller and N - 1
// threads of the C library, started on the first request and kept for the
// run.  A thread hands out a group of numbered tasks and takes them itself
// in number order while idle threads take the others; a task may hand out
// a group of its own.  A thread waiting for its group takes no other work.
#pragma once

constexpr int MAX_WORKERS = 64;

// The processors online, at least 1 and at most MAX_WORKERS.
int cores_online();

// Starts threads up to `workers` in all (the caller counted); the number
// running besides the caller, which may be fewer when the system refuses.
int workers_start(int workers);

// The index of the calling thread: 0 for the program's, 1.. for the others.
int worker_self();

// Threads waiting for work: none means a group would run on its caller alone.
int workers_idle();

// task(arg, worker, number) for every number from 0 to count - 1 below a
// cut: worker is the index of the thread that runs it.  *cut (null: none)
// may be lowered by the tasks as they run (workers_cut): numbers above it
// not yet begun are skipped.  Returns when every task begun has ended.
using WorkerTask = void (*)(void* arg, int worker, int number);
void workers_fork(int count, WorkerTask task, void* arg, int* cut);

// Lowers *cut to number when that is less (from a task of the group).
void workers_cut(int* cut, int number);
