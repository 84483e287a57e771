// The pace check of the flood and stall tests, fed made-up arrival times: it
// passes a disturbance that keeps pace and fails one that does not, and it
// fails when the calm spans heard too little to set a pace.
#include "tests/game/arrivals.h"

#include <gtest/gtest-spi.h>

namespace {

const Clock::time_point kStart = Clock::now();

// Times every interval seconds over the span from..to seconds after kStart.
Times every(double interval, double from, double to)
{
    Times times;
    for (double at = from + interval / 2; at < to; at += interval) times.push_back(seconds_after(kStart, at));
    return times;
}

Times joined(Times a, const Times& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

// The failures expect_pace_kept reports, joined.
std::string failures_of(const Times& times, const std::vector<Span>& calm, const std::vector<Span>& disturbed)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        expect_pace_kept(times, calm, disturbed, "disturbed");
    }
    std::string failures;
    for (int i = 0; i < results.size(); ++i) failures += results.GetTestPartResult(i).message();
    return failures;
}

TEST(PaceCheck, FailsUnlessCalmSpansSetAPaceThatTheDisturbedOnesKeep)
{
    // Three calm seconds, then three disturbed ones, a span a second.
    const std::vector<Span> calm = slices({kStart, seconds_after(kStart, 3)}, 1);
    const std::vector<Span> disturbed = slices({seconds_after(kStart, 3), seconds_after(kStart, 6)}, 1);
    const struct {
        const char* what;
        Times times;
        const char* failure;  // a part of the failure, empty for none
    } cases[] = {
        {"both at 16 a second", every(1.0 / 16, 0, 6), ""},
        {"disturbed at 10 a second", joined(every(1.0 / 16, 0, 3), every(0.1, 3, 6)), ""},
        {"disturbed at a fifth", joined(every(1.0 / 16, 0, 3), every(5.0 / 16, 3, 6)), "a median of"},
        {"nothing heard at all", {}, "heard too little"},
        {"silent calm, one in each disturbed span", every(1, 3, 6), "heard too little"},
        {"three in each calm span", every(1.0 / 3, 0, 6), "heard too little"},
    };
    for (const auto& c : cases) {
        const std::string failures = failures_of(c.times, calm, disturbed);
        if (*c.failure)
            EXPECT_NE(failures.find(c.failure), std::string::npos) << c.what << ": " << failures;
        else
            EXPECT_EQ(failures, "") << c.what;
    }
}

}  // namespace
