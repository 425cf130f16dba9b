// The kept worker threads: every worker of a run runs once and the run ends
// when all have; a run within a run, or in a process forked from one whose
// threads exist, runs alone instead of waiting for threads that are busy or
// not there.
#include "WorkerThreads.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    unsigned told = 0;
    std::vector<int> runs;  // per worker
    std::set<std::thread::id> threads;
    bool workerZeroHere = false;
};

Outcome Run(unsigned wanted)
{
    Outcome outcome;
    std::mutex mutex;
    const std::thread::id caller = std::this_thread::get_id();
    WorkerThreads::run(
        wanted,
        [&](unsigned workers) {
            outcome.told = workers;
            outcome.runs.assign(workers, 0);
        },
        [&](unsigned worker) {
            const std::lock_guard lock(mutex);
            ++outcome.runs.at(worker);
            outcome.threads.insert(std::this_thread::get_id());
            if (worker == 0)
                outcome.workerZeroHere = std::this_thread::get_id() == caller;
        });
    return outcome;
}

}  // namespace

class WorkerThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void shouldRunEveryWorkerOnceOnThreadsOfItsOwn_data()
    {
        QTest::addColumn<unsigned>("wanted");
        QTest::newRow("none asked for") << 0u;
        QTest::newRow("one") << 1u;
        QTest::newRow("two") << 2u;
        QTest::newRow("as many as the budget") << WorkerThreads::budget();
        QTest::newRow("more than the budget") << WorkerThreads::budget() + 5;
    }
    void shouldRunEveryWorkerOnceOnThreadsOfItsOwn()
    {
        QFETCH(unsigned, wanted);
        // Twice: the second run finds the threads the first one left.
        for (int round = 0; round < 2; ++round) {
            const Outcome outcome = Run(wanted);
            QVERIFY(outcome.told >= 1);
            QVERIFY(outcome.told <= std::max(wanted, 1u));
            QCOMPARE(outcome.runs, std::vector<int>(outcome.told, 1));
            QCOMPARE(outcome.threads.size(), size_t(outcome.told));
            QVERIFY(outcome.workerZeroHere);
        }
    }

    void shouldRunRunWithinRunAlone()
    {
        std::atomic<int> inner{0};
        std::atomic<unsigned> innerTold{0};
        WorkerThreads::run(
            4, [](unsigned) {},
            [&](unsigned) {
                WorkerThreads::run(
                    4, [&](unsigned workers) { innerTold = std::max(innerTold.load(), workers); },
                    [&](unsigned) { ++inner; });
            });
        QCOMPARE(innerTold.load(), 1u);
        QVERIFY(inner.load() >= 1);
    }

    void shouldRunInForkedChildAlone()
    {
        QVERIFY(Run(4).told > 1 || WorkerThreads::budget() == 1);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::alarm(10);  // a child left waiting for threads it does not have is ended
            const Outcome outcome = Run(4);
            ::_exit(outcome.told == 1 && outcome.runs == std::vector<int>{1} ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "the child's run never ended");
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(WorkerThreadsTest)

#include "tst_workerthreads.moc"
