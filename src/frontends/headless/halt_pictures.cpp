/*
 * Renders the screen at a halt when its generation has changed, and collects the picture's key in
 * a set.
 */
#include "frontends/headless/halt_pictures.hpp"

#include "platform/text_cursor.hpp"

namespace pc {

// The watcher captures this, so the object must stay alive and in place through the machine's last
// halt.
HaltPictures::HaltPictures(HeadlessMachine& machine) {
  machine.OnHalt([this] { Look(); });
}

void HaltPictures::Look() {
  if (ScreenGeneration() == generation_) return;
  generation_ = ScreenGeneration();
  const bool blinks = CurrentVideoMode() == kBiosTextMode && CursorShapeShows(GetCursorShape());
  for (const bool phase : {true, false}) {
    if (!phase && !blinks) break;
    RenderScreen(picture_, phase);
    keys_.insert(PictureKey(picture_));
  }
}

}  // namespace pc
