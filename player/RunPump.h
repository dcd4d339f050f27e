// RunPump.h — message pumping during a script run that a window started.
// The run calls Step on every step it reports; every fifteenth step, and only once some time has
// passed since the last pumping, the application's messages are processed, so the window stays
// responsive (its Stop key works) without the pumping dominating the run. The console and the
// environment's script window pump the same way.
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
    // Before a run.
    void Start();
    // One step of the run; [alive] expires when the host window is freed.
    TPumpResult Step(const std::weak_ptr<const char>& alive);

private:
    int m_counter = 0;
    std::chrono::steady_clock::time_point m_lastPump;
};

} // namespace kelvory::player
