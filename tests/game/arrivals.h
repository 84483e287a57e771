// When a real program's packets came, as a raw peer saw them, and how their
// pace is judged: spans in which something disturbs the program against calm
// spans of the same run, taken in turn with them, by the medians over each
// kind. A busy machine slows both kinds alike, and one pause of the
// scheduler moves one span, not the median.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/timing.h"

using Times = std::vector<Clock::time_point>;

struct Span {
    Clock::time_point start, end;

    double seconds() const { return seconds_between(start, end); }
    bool holds(Clock::time_point at) const { return at >= start && at < end; }
};

inline double per_second(const Times& times, const Span& span)
{
    return std::count_if(times.begin(), times.end(), [&](Clock::time_point at) { return span.holds(at); }) /
           span.seconds();
}

// The longest time between the span's start, each of the times in it, and its end.
inline double longest_gap(const Times& times, const Span& span)
{
    double longest = 0;
    Clock::time_point previous = span.start;
    for (Clock::time_point at : times) {
        if (!span.holds(at)) continue;
        longest = std::max(longest, seconds_between(previous, at));
        previous = at;
    }
    return std::max(longest, seconds_between(previous, span.end));
}

// The span cut into whole pieces of seconds each; a span shorter than that is one piece.
inline std::vector<Span> slices(const Span& span, double seconds)
{
    const int count = std::max(1, int(span.seconds() / seconds));
    std::vector<Span> pieces;
    for (int i = 0; i < count; ++i)
        pieces.push_back({seconds_after(span.start, i * seconds),
                          i + 1 == count ? span.end : seconds_after(span.start, (i + 1) * seconds)});
    return pieces;
}

// How the times kept pace over spans of one kind: the medians over the spans.
struct Pace {
    double per_second = 0;
    double longest_gap = 0;
    double heard = 0;  // times in a span
    std::string each;  // every span's figures, for a failure to show
};

inline Pace pace_over(const Times& times, const std::vector<Span>& spans)
{
    std::vector<double> rates, gaps, counts;
    std::ostringstream each;
    for (const Span& span : spans) {
        rates.push_back(per_second(times, span));
        gaps.push_back(longest_gap(times, span));
        counts.push_back(rates.back() * span.seconds());
        each << " " << rates.back() << "/s " << gaps.back() << "s";
    }
    return {median(rates), median(gaps), median(counts), each.str()};
}

// Calm spans that heard fewer times than this give no pace to judge by.
constexpr double kFewestCalmTimes = 4;

// When the test saw something happen: at, and no earlier than within seconds
// before, when it last looked in vain or did what the thing follows from.
struct Sighting {
    Clock::time_point at;
    double within = 0;
};

// Looks every step_ms until seen() holds, for kProgramWaitMs at most, having
// done what it follows from at since; false when it never held.
template <class Seen>
bool sight(const Seen& seen, Clock::time_point since, Sighting* sighting, int step_ms = 10)
{
    Clock::time_point looked = since;
    while (seconds_since(since) * 1000 < kProgramWaitMs) {
        const Clock::time_point now = Clock::now();
        if (seen()) {
            *sighting = {now, seconds_between(looked, now)};
            return true;
        }
        looked = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    }
    return false;
}

// How far back from a sighting a rule that the host applies once a frame may
// have been met, as times it sends something once a frame at most show its
// frames: back to the second of them before the earliest moment the thing
// could have happened. The frame in which it happened and the one before lie
// within; infinite while fewer than two came before.
inline double frame_slack(const Times& frames, const Sighting& sighting)
{
    const Clock::time_point earliest = seconds_after(sighting.at, -sighting.within);
    const auto after = std::lower_bound(frames.begin(), frames.end(), earliest);
    if (after - frames.begin() < 2) return std::numeric_limits<double>::infinity();
    return seconds_between(*(after - 2), sighting.at);
}

// The disturbed times over their spans kept pace with the calm times over
// theirs: at half their rate or more, and a longest gap no more than three
// times theirs. A disturbance that really slows the program leaves it a
// fifth of the calm rate or less. Calm spans that heard too little fail the
// check: they set no pace.
inline void expect_pace_kept(const Times& calm_times, const std::vector<Span>& calm, const Times& disturbed_times,
                             const std::vector<Span>& disturbed, const std::string& when)
{
    const Pace kept = pace_over(calm_times, calm), tried = pace_over(disturbed_times, disturbed);
    const std::string figures = "\n  calm (a second, longest gap):" + kept.each + "\n  " + when + ":" + tried.each;
    if (kept.heard < kFewestCalmTimes) {
        ADD_FAILURE() << when << ": the calm spans heard too little to judge by, a median of " << kept.heard
                      << " times a span" << figures;
        return;
    }
    EXPECT_GE(tried.per_second, kept.per_second / 2)
        << when << ": a median of " << tried.per_second << " a second against " << kept.per_second << figures;
    EXPECT_LE(tried.longest_gap, 3 * kept.longest_gap)
        << when << ": a median longest gap of " << tried.longest_gap << " s against " << kept.longest_gap << figures;
}

// The same times over disturbed spans kept pace with them over calm ones.
inline void expect_pace_kept(const Times& times, const std::vector<Span>& calm, const std::vector<Span>& disturbed,
                             const std::string& when)
{
    expect_pace_kept(times, calm, times, disturbed, when);
}
