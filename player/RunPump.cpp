// RunPump.cpp — message pumping during a script run that a window started.
#include "player/RunPump.h"

#include "winlib/Forms.h"

namespace kelvory::player {

TPumpResult TRunPump::Pump(const std::weak_ptr<const char>& alive) {
    winlib::Application().ProcessMessages();
    if (alive.expired()) return TPumpResult::HostGone;
    return winlib::Application().GetTerminated() ? TPumpResult::StopRun : TPumpResult::Continue;
}

} // namespace kelvory::player
