/*
 * Records when a window is redrawn: a separate X connection subscribes to Damage reports for the
 * window, a worker thread hands each report's server timestamp to note, and frames turns the kept
 * stamps into clock times. Without a display or the extension, no thread starts.
 */
#include "tests/support/frame_watch.h"

#include <X11/extensions/Xdamage.h>
#include <poll.h>

FrameWatch::FrameWatch(Window window)
{
    display = XOpenDisplay(nullptr);
    if (!display) return;
    int error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        XCloseDisplay(display);
        display = nullptr;
        return;
    }
    damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    running = true;
    worker = std::thread([this] { run(); });
}

FrameWatch::~FrameWatch()
{
    // The worker must be joined before the display it reads is closed.
    running = false;
    if (worker.joinable()) worker.join();
    if (display) XCloseDisplay(display);
}

void FrameWatch::run()
{
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (running) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == event_base + XDamageNotify)
                note(reinterpret_cast<const XDamageNotifyEvent&>(event).timestamp);
        }
        // The 5 ms timeout lets the loop recheck running when no events arrive.
        poll(&connection, 1, 5);
    }
}

void FrameWatch::note(unsigned long stamp)
{
    std::lock_guard<std::mutex> hold(lock);
    if (stamps.empty()) first_read = Clock::now();
    // Reports within kFrameReportsSpan of the previous one count as the same frame, and last_stamp
    // still advances, so a steady burst stays one frame.
    if (stamps.empty() || stamp >= last_stamp + kFrameReportsSpan) stamps.push_back(stamp);
    last_stamp = stamp;
}

std::vector<Clock::time_point> FrameWatch::frames() const
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<Clock::time_point> times;
    for (unsigned long stamp : stamps)
        times.push_back(first_read + std::chrono::milliseconds(long(stamp - stamps.front())));
    return times;
}
