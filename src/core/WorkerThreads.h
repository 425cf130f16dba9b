#pragma once

#include <functional>

// Threads kept for work done in parts at once (the table's opening, a
// column's first sort). Starting a thread and its heap takes longer than
// many of those parts, so the threads are started once, and may be started
// ahead of the first work, in the background.
namespace WorkerThreads {

// How many threads work is spread over, the calling one included: one per
// processor this process may run on, and never many.
unsigned budget();

// Starts the kept threads on a thread of its own and returns at once.
void startAhead();

// Runs body(worker) for every worker from 0 to n - 1, worker 0 on the
// calling thread and the others on kept threads, and returns once every one
// has returned. n is at most `wanted`, fewer when the system gives no more
// threads or another run holds them, and ready(n) is told it before any body
// runs. Neither may throw.
void run(unsigned wanted, const std::function<void(unsigned)> &ready, const std::function<void(unsigned)> &body);

}  // namespace WorkerThreads
