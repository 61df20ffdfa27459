// The SDL2 window front end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontends/shared/tick_input.hpp"
#include "platform/machine.hpp"

namespace pc {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // the window in multiples of 640 x 480; 0: the largest that fits
  // Hold the machine still while the window has lost the focus (it always
  // holds while minimised or hidden).
  bool pauseWhenInactive = true;
  // Keys recorded or replayed between ticks; none: the keyboard as it comes.
  host::TickInput* tickInput = nullptr;
  // The time of day the machine starts at; none: the host's.
  std::optional<TimeOfDay> startTime;
};

// Opens the window when a real display exists; nullptr otherwise, with
// SDL's reason in *whyNot when it is given.
std::unique_ptr<FrontEnd> OpenSdlFrontEnd(const WindowOptions& options = {}, std::string* whyNot = nullptr);

}  // namespace pc
