#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

// A small self-timed harness: medians and minima of many runs, and a plain
// text table to print them in.
namespace Bench {

using Clock = std::chrono::steady_clock;

template <typename Action> double Seconds(Action &&action)
{
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// How long to keep measuring: at least minRuns and `seconds`, at most maxRuns;
// an operation slow enough to pass maxSeconds stops there, once it has three runs.
struct Budget {
    int minRuns = 31;
    int maxRuns = 2001;
    double seconds = 0.3;
    double maxSeconds = 5.0;
    bool warmUp = true;
};

struct Stats {
    double median = 0;  // seconds
    double min = 0;
    int runs = 0;
};

inline Stats Summarise(std::vector<double> times)
{
    Stats stats;
    stats.runs = int(times.size());
    if (times.empty())
        return stats;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    stats.median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    stats.min = times.front();
    return stats;
}

// round(timings) does one round of `count` measurements and writes the seconds
// each took, so that a round can keep its own setup (a fresh table) out of the
// figures. The first round warms up and is not counted.
template <typename Round> std::vector<Stats> MeasureRounds(const Budget &budget, size_t count, Round &&round)
{
    std::vector<double> timings(count);
    if (budget.warmUp)
        round(std::span<double>(timings));
    std::vector<std::vector<double>> times(count);
    const auto start = Clock::now();
    for (int runs = 0; runs < budget.maxRuns; ++runs) {
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        if ((runs >= budget.minRuns && spent >= budget.seconds) || (runs >= 3 && spent >= budget.maxSeconds))
            break;
        round(std::span<double>(timings));
        for (size_t i = 0; i < count; ++i)
            times[i].push_back(timings[i]);
    }
    std::vector<Stats> stats;
    for (auto &t : times)
        stats.push_back(Summarise(std::move(t)));
    return stats;
}

// once() does one run and returns the seconds it took.
template <typename Once> Stats Measure(const Budget &budget, Once &&once)
{
    return MeasureRounds(budget, 1, [&](std::span<double> timings) { timings[0] = once(); }).front();
}

QString Duration(double seconds);
QString Count(qint64 n);
QString Ratio(double ratio);

// Columns sized to their widest cell; the first is aligned left, the others right.
class TextTable {
public:
    explicit TextTable(QStringList header) : rows_{std::move(header)} {}
    void Add(QStringList row) { rows_.push_back(std::move(row)); }
    QString Print(const QString &indent = QStringLiteral("  ")) const;

private:
    std::vector<QStringList> rows_;
};

}  // namespace Bench
