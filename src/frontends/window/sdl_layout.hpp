// Where the picture goes in the window: the 4:3 shape of a monitor in both
// modes, as large as fits, letterboxed in black, crisp (or as --scaling says).
#pragma once

namespace pc::sdl {

// How the picture is enlarged (--scaling).
enum class Scaling {
  Sharp,    // the 4:3 size that fills the room; only the edges of pixels blend
  Integer,  // the largest whole multiple of the picture, centred on black
  Smooth,   // the 4:3 size that fills the room, linear filtering throughout
};

struct PictureLayout {
  int x = 0, y = 0, width = 0, height = 0;  // destination in output pixels
  // When the destination is not a whole multiple of the picture, the picture
  // is first enlarged without filtering to whole multiples of itself
  // (stageWidth x stageHeight), then scaled down smoothly: even pixels
  // without blur. Zero when the picture is scaled directly.
  int stageWidth = 0, stageHeight = 0;
  bool smooth = false;  // linear filtering throughout, no stage
};

// With Integer the picture keeps square pixels at the largest whole multiple
// that fits (as Sharp does where none fits).
PictureLayout ComputeLayout(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight,
                            Scaling scaling = Scaling::Sharp);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct OpeningWindow {
  Rect place;            // where the window opens, in desktop coordinates
  int minimumWidth = 0;  // the least it may be resized to
  int minimumHeight = 0;
};

// Where the window opens within the desktop's usable area: the given whole
// multiple of 640 x 480, or with scale 0 the largest that leaves room for a
// frame and panels; on a screen too small for 640 x 480 the largest 4:3 that
// fits. Centred, never beyond the area's top left corner. It may be made
// smaller down to half of 640 x 480, or to its opening size when that is less.
OpeningWindow ComputeOpeningWindow(const Rect& usable, int scale = 0);

}  // namespace pc::sdl
