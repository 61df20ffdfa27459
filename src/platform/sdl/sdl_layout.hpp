// Where the picture goes in the window: the 4:3 shape of a monitor in both
// modes, as large as fits, letterboxed in black, crisp.
#pragma once

namespace pc::sdl {

struct PictureLayout {
  int x = 0, y = 0, width = 0, height = 0;  // destination in output pixels
  // When the destination is not a whole multiple of the picture, the picture
  // is first enlarged without filtering to whole multiples of itself
  // (stageWidth x stageHeight), then scaled down smoothly: even pixels
  // without blur. Zero when the picture is scaled directly.
  int stageWidth = 0, stageHeight = 0;
};

PictureLayout ComputeLayout(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight);

}  // namespace pc::sdl
