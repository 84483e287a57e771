// What the tests measure time with. A bound on how long the program takes is
// judged against something the same run measured at the same moment: a
// twin that cannot wait timed in turn with it, or a twin timer run beside
// it, never a fixed number of seconds, which a busy machine breaks.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

inline double seconds_since(Clock::time_point from)
{
    return seconds_between(from, Clock::now());
}

inline Clock::time_point seconds_after(Clock::time_point from, double seconds)
{
    return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

inline double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

template <class Action>
double seconds_taken(const Action& action)
{
    const Clock::time_point start = Clock::now();
    action();
    return seconds_since(start);
}

// The medians of five timings each of an action and of its twin, taken in
// turn, so that both meet the machine as it is: one pause of the scheduler
// moves one timing, not a median.
template <class Action, class Twin>
std::pair<double, double> medians_in_turn(const Action& action, const Twin& twin)
{
    std::vector<double> actions, twins;
    for (int i = 0; i < 5; ++i) {
        actions.push_back(seconds_taken(action));
        twins.push_back(seconds_taken(twin));
    }
    return {median(actions), median(twins)};
}

// A sleep of the program's own bound on a thread of its own, started with
// what the program bounds by a timer of that length: how long it took shows
// how late this machine ends such waits at that moment. The thread blocks
// every signal, so a process-wide timer's signal meant for the program's
// thread never lands on it.
class TwinTimer {
public:
    explicit TwinTimer(double seconds)
        : sleeper([this, seconds] {
              sigset_t all;
              sigfillset(&all);
              pthread_sigmask(SIG_BLOCK, &all, nullptr);
              std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
              took = seconds_since(start);
              ended = true;
          })
    {
    }
    ~TwinTimer()
    {
        if (sleeper.joinable()) sleeper.join();
    }
    TwinTimer(const TwinTimer&) = delete;
    TwinTimer& operator=(const TwinTimer&) = delete;

    bool done() const { return ended; }
    // How long the sleep took, once it has ended.
    double seconds()
    {
        if (sleeper.joinable()) sleeper.join();
        return took;
    }

private:
    const Clock::time_point start = Clock::now();
    std::atomic<bool> ended{false};
    double took = 0;
    std::thread sleeper;
};
