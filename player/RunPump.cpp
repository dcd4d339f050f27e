// RunPump.cpp — message pumping during a script run that a window started.
#include "player/RunPump.h"

#include "winlib/Forms.h"

namespace kelvory::player {

namespace {

// Pumping on every fifteenth step is what keeps the window responsive; pumping only when this
// much time has passed as well keeps the pumping from dominating the run.
constexpr std::chrono::milliseconds PumpInterval(5);

} // namespace

void TRunPump::Start() {
    m_counter = 0;
    m_lastPump = std::chrono::steady_clock::now();
}

TPumpResult TRunPump::Step(const std::weak_ptr<const char>& alive) {
    // counter := (counter + 1) mod 15; the messages are due when it comes round to 0.
    if (++m_counter < 15) return TPumpResult::Continue;
    m_counter = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < PumpInterval) return TPumpResult::Continue;
    m_lastPump = now;
    winlib::Application().ProcessMessages();
    if (alive.expired()) return TPumpResult::HostGone;
    return winlib::Application().GetTerminated() ? TPumpResult::StopRun : TPumpResult::Continue;
}

} // namespace kelvory::player
