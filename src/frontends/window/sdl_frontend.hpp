// The SDL2 window front end.
#pragma once

#include <memory>
#include <string>

#include "frontends/shared/host_keys.hpp"
#include "frontends/window/sdl_layout.hpp"
#include "platform/machine.hpp"

namespace pc {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // the window in multiples of 640 x 480; 0: the largest that fits
  sdl::Scaling scaling = sdl::Scaling::Sharp;  // how the picture is enlarged, window and full screen
  // Hold the machine still while the window has lost the focus (it always
  // holds while minimised or hidden).
  bool pauseWhenInactive = true;
  shared::KeyMap keys{};  // the player's further keys for the game's keys
  // The window as it was left: opened so and kept for the next start (the
  // game's window; a probe's keeps nothing), the file removed first, or the
  // size and the full-screen mode the player gave instead of it.
  bool keepWindow = false;
  bool forgetWindow = false;
  bool sizeGiven = false;
  bool modeGiven = false;
};

// Opens the window when a real display exists; nullptr otherwise, with
// SDL's reason in *whyNot when it is given.
std::unique_ptr<FrontEnd> OpenSdlFrontEnd(const WindowOptions& options = {}, std::string* whyNot = nullptr);

}  // namespace pc
