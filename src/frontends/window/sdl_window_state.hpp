// The window as it was left: its place and size (out of full screen) and
// whether it was full screen, kept in the per-user state folder
// (host/folders.hpp) as the file "window" and used at the next start unless
// an option or setting says otherwise. A file that is missing or bad, or a
// place that is on no screen now, is passed over.
//
//   zirkovan-window 1
//   place 100 50 1280 960
//   fullscreen no
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/window/sdl_layout.hpp"

namespace pc::sdl {

struct WindowState {
  Rect place;  // the window's inside, in desktop coordinates
  bool fullscreen = false;
};

std::optional<WindowState> ParseWindowState(std::string_view text);
std::string WindowStateText(const WindowState& state);

// Whether a window at `place` is on one of the screens now: its top left
// part (where a title bar is) within one of them, and its size no larger.
bool OnAScreen(const Rect& place, const std::vector<Rect>& screens);

// The largest whole scale up to `asked` whose 640 x 480 multiple fits the
// usable area, at least 1.
int FittingScale(const Rect& usable, int asked);

// The state file, its reading (nothing when missing or bad), keeping (a
// state that cannot be kept is no loss: nothing is said) and removal.
std::optional<std::string> WindowStateFile();
std::optional<WindowState> LoadWindowState();
void SaveWindowState(const WindowState& state);
void ForgetWindowState();

}  // namespace pc::sdl
