// When a real program's packets came, as a raw peer saw them: the seconds
// between two times and the longest gap in a run of arrivals.
#pragma once

#include <algorithm>
#include <chrono>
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

// The longest time between the start, each of the times in it, and the end.
inline double longest_gap(const std::vector<Clock::time_point>& times, Clock::time_point start, Clock::time_point end)
{
    double longest = 0;
    Clock::time_point previous = start;
    for (Clock::time_point at : times) {
        if (at < start || at > end) continue;
        longest = std::max(longest, seconds_between(previous, at));
        previous = at;
    }
    return std::max(longest, seconds_between(previous, end));
}
