#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

class Pool {
public:
    // Never destroyed: its threads wait until the process ends, and a child
    // made by fork() has none of them.
    static Pool &instance()
    {
        static Pool *const pool = new Pool;
        return *pool;
    }

    // Makes sure there are `count` kept threads, or as many as the system gives.
    void ensure(unsigned count)
    {
        const std::lock_guard starting(starting_);
        while (started() < count) {
            try {
                std::thread thread([this, worker = started() + 1] { serve(worker); });
                const std::lock_guard lock(mutex_);
                threads_.push_back(std::move(thread));
            } catch (const std::system_error &) {
                return;
            }
        }
    }

    void run(unsigned wanted, const std::function<void(unsigned)> &ready, const std::function<void(unsigned)> &body)
    {
        wanted = std::max(wanted, 1u);
        unsigned workers = 1;
        const bool holder = wanted > 1 && ::getpid() == owner_ && !busy_.exchange(true);
        if (holder) {
            ensure(wanted - 1);
            workers = std::min(wanted, started() + 1);
        }
        ready(workers);
        if (workers > 1) {
            const std::lock_guard lock(mutex_);
            body_ = &body;
            workers_ = workers;
            running_ = workers - 1;
            ++generation_;
            wake_.notify_all();
        }
        body(0);
        if (workers > 1) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return running_ == 0; });
            body_ = nullptr;
        }
        if (holder)
            busy_ = false;
    }

private:
    Pool() = default;

    unsigned started()
    {
        const std::lock_guard lock(mutex_);
        return unsigned(threads_.size());
    }

    void serve(unsigned worker)
    {
        // The thread's own heap is set up now rather than in its first piece of work.
        std::free(std::malloc(1));
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (worker >= workers_)
                continue;
            const std::function<void(unsigned)> &body = *body_;
            lock.unlock();
            body(worker);
            lock.lock();
            if (--running_ == 0)
                done_.notify_all();
        }
    }

    const pid_t owner_ = ::getpid();
    std::mutex starting_;            // one at a time makes threads
    std::atomic<bool> busy_{false};  // one run at a time has them: another, or one within it, runs alone
    std::mutex mutex_;               // guards what follows
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    uint64_t generation_ = 0;
    const std::function<void(unsigned)> *body_ = nullptr;
    unsigned workers_ = 0;
    unsigned running_ = 0;
};

}  // namespace

namespace WorkerThreads {

unsigned budget()
{
    constexpr unsigned kMaxThreads = 16;
    cpu_set_t set;
    CPU_ZERO(&set);
    const unsigned cpus =
        sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : std::thread::hardware_concurrency();
    return std::clamp(cpus, 1u, kMaxThreads);
}

void startAhead()
{
    Pool &pool = Pool::instance();
    try {
        std::thread([&pool] { pool.ensure(budget() - 1); }).detach();
    } catch (const std::system_error &) {
        // Started when first wanted.
    }
}

void run(unsigned wanted, const std::function<void(unsigned)> &ready, const std::function<void(unsigned)> &body)
{
    Pool::instance().run(wanted, ready, body);
}

}  // namespace WorkerThreads
