// Screenshots: the picture a window would show, with the cursor in its
// visible phase.
#include "frontends/headless/headless.hpp"
#include "platform/render.hpp"
#include "png/png_writer.hpp"

namespace pc {

bool SaveScreenshot(const std::string& path) {
  Picture picture;
  RenderScreen(picture, true);
  return SavePng(path, picture);
}

}  // namespace pc
