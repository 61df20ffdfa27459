// Screenshots: the picture a window would show, with the cursor in its
// visible phase. The picture is kept between shots and brought up only
// where the screen changed, as a window keeps its own.
#include "frontends/headless/headless.hpp"
#include "platform/render.hpp"
#include "png/png_writer.hpp"

namespace pc {
namespace {

struct ShotKeeper {
  IndexedPicture indexed;
  ScreenSeen seen;
  Colours applied{};
  Picture picture;
};
ShotKeeper shots;

}  // namespace

const Picture& ScreenshotPicture() {
  ApplyIndexed(shots.indexed, UpdateIndexed(shots.indexed, shots.seen, true), shots.applied, shots.picture);
  return shots.picture;
}

bool SaveScreenshot(const std::string& path) {
  return SavePng(path, ScreenshotPicture());
}

}  // namespace pc
