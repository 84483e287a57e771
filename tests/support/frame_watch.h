// The frames a window shows, as the X server reports the damage each one
// does to it, watched on a thread and a display connection of their own.
// The server stamps each report with its own clock in milliseconds; one
// frame may come in more than one report, and the game draws 100 frames a
// second at most, so reports less than kFrameReportsSpan apart are one frame.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/timing.h"

constexpr unsigned long kFrameReportsSpan = 4;

class FrameWatch {
public:
    // Watches from now on; watching() says whether it could.
    explicit FrameWatch(Window window);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool watching() const { return display != nullptr; }
    // When each frame came, in order, on the test's clock: the first
    // report's stamp is taken for the moment it was read.
    std::vector<Clock::time_point> frames() const;

private:
    void run();
    void note(unsigned long stamp);

    Display* display = nullptr;
    int event_base = 0;
    unsigned long damage = 0;
    std::atomic<bool> running{false};
    std::thread worker;
    mutable std::mutex lock;
    std::vector<unsigned long> stamps;  // each frame's first report
    unsigned long last_stamp = 0;
    Clock::time_point first_read;
};
