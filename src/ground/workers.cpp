#include "ground/workers.h"

#include <pthread.h>
#include <unistd.h>

namespace {

// A worker's stack holds the search's recursion, some 20 KB a depth of
// the general search: room for every depth a job may ask, and more.
constexpr size_t WORKER_STACK = size_t(64) << 20;

struct Group {
    WorkerTask task;
    void* arg;
    int count;
    int* cut;
    int next = 0;     // the next number to hand out
    int running = 0;  // numbers begun and not ended
    Group* newer = nullptr;
    // Its last task ended, for the thread that handed it out alone: with
    // one signal for all, every task's end woke every thread waiting for
    // a group of its own.
    pthread_cond_t done = PTHREAD_COND_INITIALIZER;
};

struct Pool {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;  // a new group, for the idle threads
    int started = 0;
    int idle = 0;
    Group* oldest = nullptr;  // the groups with numbers to hand out, oldest first
};
Pool pool;

thread_local int self = 0;

// The numbers a group still hands out end at its cut.
bool open(const Group& g) {
    const int cut = g.cut ? __atomic_load_n(g.cut, __ATOMIC_RELAXED) : g.count - 1;
    return g.next < g.count && g.next <= cut;
}

void unlink(Group& g) {
    for (Group** p = &pool.oldest; *p; p = &(*p)->newer)
        if (*p == &g) {
            *p = g.newer;
            return;
        }
}

// Runs number `number` of g with the lock released; the lock is held on
// entry and exit.
void run_one(Group& g, int number) {
    ++g.running;
    pthread_mutex_unlock(&pool.lock);
    g.task(g.arg, self, number);
    pthread_mutex_lock(&pool.lock);
    if (--g.running == 0) pthread_cond_signal(&g.done);
}

// The oldest group with a number to hand out; closed groups leave the list.
Group* open_group() {
    while (pool.oldest && !open(*pool.oldest)) pool.oldest = pool.oldest->newer;
    for (Group* g = pool.oldest; g; g = g->newer)
        if (open(*g)) return g;
    return nullptr;
}

void* worker_main(void* p) {
    self = int(reinterpret_cast<long>(p));
    pthread_mutex_lock(&pool.lock);
    for (;;) {
        Group* g = open_group();
        if (!g) {
            __atomic_add_fetch(&pool.idle, 1, __ATOMIC_RELAXED);
            pthread_cond_wait(&pool.wake, &pool.lock);
            __atomic_sub_fetch(&pool.idle, 1, __ATOMIC_RELAXED);
            continue;
        }
        run_one(*g, g->next++);
    }
    return nullptr;
}

}  // namespace

int cores_online() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : n > MAX_WORKERS ? MAX_WORKERS : int(n);
}

int workers_start(int workers) {
    if (workers > MAX_WORKERS) workers = MAX_WORKERS;
    if (pool.started >= workers - 1) return pool.started;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, WORKER_STACK);
    pthread_mutex_lock(&pool.lock);
    while (pool.started < workers - 1) {
        pthread_t t;
        void* index = reinterpret_cast<void*>(long(pool.started + 1));
        if (pthread_create(&t, &attr, worker_main, index) != 0) break;
        pthread_detach(t);
        ++pool.started;
    }
    pthread_mutex_unlock(&pool.lock);
    pthread_attr_destroy(&attr);
    return pool.started;
}

int worker_self() { return self; }

int workers_idle() { return __atomic_load_n(&pool.idle, __ATOMIC_RELAXED); }

void workers_cut(int* cut, int number) {
    int was = __atomic_load_n(cut, __ATOMIC_RELAXED);
    while (number < was && !__atomic_compare_exchange_n(cut, &was, number, false, __ATOMIC_RELAXED,
                                                        __ATOMIC_RELAXED)) {}
}

void workers_fork(int count, WorkerTask task, void* arg, int* cut) {
    Group g{task, arg, count, cut};
    pthread_mutex_lock(&pool.lock);
    if (pool.started > 0 && count > 1) {
        Group** end = &pool.oldest;
        while (*end) end = &(*end)->newer;
        *end = &g;
        // As many idle threads as there are tasks for them, not all.
        for (int i = 1; i < count && i <= pool.idle; ++i) pthread_cond_signal(&pool.wake);
    }
    while (open(g)) run_one(g, g.next++);
    unlink(g);
    while (g.running > 0) pthread_cond_wait(&g.done, &pool.lock);
    pthread_mutex_unlock(&pool.lock);
    pthread_cond_destroy(&g.done);
}
