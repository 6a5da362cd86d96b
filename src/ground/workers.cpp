#include "ground/workers.h"

#include <pthread.h>
#include <unistd.h>

namespace {

// A worker's stack holds the search's recursion, some 20 KB a depth of
// the general search: room for every depth a job may ask, and more.
constexpr size_t WORKER_STACK = size_t(64) << 20;

struct Pool {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;  // a new batch, for the threads
    pthread_cond_t done = PTHREAD_COND_INITIALIZER;  // the batch's last task, for the caller
    int started = 0;
    unsigned batch = 0;  // numbers the batches, so that a thread takes each once
    int active = 0;      // threads that take part in the current batch (indices 1..active)
    WorkerTask task = nullptr;
    void* arg = nullptr;
    int count = 0;
    int next = 0;      // the next task number to hand out
    int finished = 0;  // tasks done in this batch
};
Pool pool;

// Hands out task numbers until none is left; the lock is held on entry
// and exit.
void take_tasks(int worker) {
    while (pool.next < pool.count) {
        const int number = pool.next++;
        const WorkerTask task = pool.task;
        void* arg = pool.arg;
        pthread_mutex_unlock(&pool.lock);
        task(arg, worker, number);
        pthread_mutex_lock(&pool.lock);
        if (++pool.finished == pool.count) pthread_cond_signal(&pool.done);
    }
}

void* worker_main(void* p) {
    const int worker = int(reinterpret_cast<long>(p));
    unsigned seen = 0;
    pthread_mutex_lock(&pool.lock);
    for (;;) {
        while (pool.batch == seen || worker > pool.active) {
            seen = pool.batch;
            pthread_cond_wait(&pool.wake, &pool.lock);
        }
        seen = pool.batch;
        take_tasks(worker);
    }
    return nullptr;
}

// Starts threads up to `want` besides the caller; false when not one more
// could be started and none runs.
void start_threads(int want) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, WORKER_STACK);
    while (pool.started < want) {
        pthread_t t;
        void* index = reinterpret_cast<void*>(long(pool.started + 1));
        if (pthread_create(&t, &attr, worker_main, index) != 0) break;
        pthread_detach(t);
        ++pool.started;
    }
    pthread_attr_destroy(&attr);
}

}  // namespace

int cores_online() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : n > MAX_WORKERS ? MAX_WORKERS : int(n);
}

int workers_started() { return pool.started; }

void workers_run(int workers, int count, WorkerTask task, void* arg) {
    if (workers > MAX_WORKERS) workers = MAX_WORKERS;
    if (workers > 1 && pool.started < workers - 1) start_threads(workers - 1);
    const int helpers = workers - 1 < pool.started ? workers - 1 : pool.started;
    if (helpers <= 0 || count <= 1) {
        for (int i = 0; i < count; ++i) task(arg, 0, i);
        return;
    }
    pthread_mutex_lock(&pool.lock);
    pool.task = task;
    pool.arg = arg;
    pool.count = count;
    pool.next = 0;
    pool.finished = 0;
    pool.active = helpers;
    ++pool.batch;
    pthread_cond_broadcast(&pool.wake);
    take_tasks(0);
    while (pool.finished < pool.count) pthread_cond_wait(&pool.done, &pool.lock);
    pool.count = 0;
    pthread_mutex_unlock(&pool.lock);
}
