// RunPump.h — message pumping during a script run that a window started.
// The window asks its executor for attention every Interval (TQuorExec::SetOnAttention) and pumps
// the application's messages then, so it stays responsive and its Stop key works while the run
// goes at full speed in between. The console and the environment's script window pump the same
// way.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace kelvory::player {

enum class TPumpResult : uint8_t {
    Continue,
    StopRun, // the program is asked to end: the run must stop, so no windowless process stays
    HostGone, // the host window was freed while messages were processed: touch nothing of it
};

class TRunPump {
public:
    // How often a run lets the window process its messages: often enough that a key is handled
    // and the window repaints without a noticeable wait, rarely enough to cost the run nothing.
    static constexpr std::chrono::milliseconds Interval{5};

    // Processes the pending messages; [alive] expires when the host window is freed.
    static TPumpResult Pump(const std::weak_ptr<const char>& alive);
};

} // namespace kelvory::player
