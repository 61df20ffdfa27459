// The SDL2 window front end.
#pragma once

#include <memory>
#include <optional>

#include "platform/host/tick_input.hpp"
#include "platform/machine.hpp"

namespace pc {

struct WindowOptions {
  // Hold the machine still while the window has lost the focus (it always
  // holds while minimised or hidden).
  bool pauseWhenInactive = true;
  // Keys recorded or replayed between ticks; none: the keyboard as it comes.
  host::TickInput* tickInput = nullptr;
  // The time of day the machine starts at; none: the host's.
  std::optional<TimeOfDay> startTime;
};

// Opens the window when a real display exists; nullptr otherwise.
std::unique_ptr<FrontEnd> OpenSdlFrontEnd(const WindowOptions& options = {});
}  // namespace pc
