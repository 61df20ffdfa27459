// Screenshots: the picture a window would show, with the cursor in its
// visible phase.
#include "platform/headless/headless.hpp"
#include "platform/png/png_writer.hpp"
#include "platform/render.hpp"

namespace pc {

bool SaveScreenshot(const std::string& path) {
  Picture picture;
  RenderScreen(picture, true);
  return SavePng(path, picture);
}

}  // namespace pc
