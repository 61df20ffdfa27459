/*
 * Works out, in whole pixels, where the picture lies in the output and where the window first
 * opens. Both functions depend only on their arguments and keep no state. Sizes are settled first,
 * and the centring offsets follow from them.
 */
#include "frontends/window/sdl_layout.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace pc::sdl {
namespace {
// Both modes fill a 4:3 monitor, the shape of the graphics mode.
constexpr int kAspectWidth = kScreenWidth, kAspectHeight = kScreenHeight;
// A window a few pixels larger than a whole multiple keeps the whole
// multiple with a slightly wider border: crisper than filling it.
constexpr double kSnapToWholeScale = 0.05;
}  // namespace

PictureLayout ComputeLayout(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight,
                            Scaling scaling) {
  PictureLayout l;
  if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return l;
  // Integer division gives the largest multiple fitting both ways: 640 x 480 in 1920 x 1080 gives
  // min(3, 2) = 2, so 1280 x 960 at 320, 60. With n = 0 the code below takes over.
  if (const int n = std::min(outputWidth / pictureWidth, outputHeight / pictureHeight);
      scaling == Scaling::Integer && n >= 1) {
    l.width = pictureWidth * n;
    l.height = pictureHeight * n;
    l.x = (outputWidth - l.width) / 2;
    l.y = (outputHeight - l.height) / 2;
    return l;
  }
  const double fill = std::min(static_cast<double>(outputWidth) / kAspectWidth,
                               static_cast<double>(outputHeight) / kAspectHeight);
  const int whole = std::min(outputWidth / kAspectWidth, outputHeight / kAspectHeight);
  // 1300 x 980 fills at about 2.03, so it snaps to 1280 x 960 with a 10 pixel border.
  if (whole >= 1 && fill - whole < kSnapToWholeScale) {
    l.width = kAspectWidth * whole;
    l.height = kAspectHeight * whole;
  } else if (outputWidth * kAspectHeight >= outputHeight * kAspectWidth) {
    l.height = outputHeight;
    l.width = std::max(1, outputHeight * kAspectWidth / kAspectHeight);
  } else {
    l.width = outputWidth;
    l.height = std::max(1, outputWidth * kAspectHeight / kAspectWidth);
  }
  l.x = (outputWidth - l.width) / 2;
  l.y = (outputHeight - l.height) / 2;
  l.smooth = scaling == Scaling::Smooth;
  // The stage rounds up to whole multiples, so the second step only shrinks: 640 x 480 shown at
  // 1440 x 1080 gets a stage of 1920 x 1440.
  if (!l.smooth && (l.width % pictureWidth != 0 || l.height % pictureHeight != 0)) {
    l.stageWidth = pictureWidth * ((l.width + pictureWidth - 1) / pictureWidth);
    l.stageHeight = pictureHeight * ((l.height + pictureHeight - 1) / pictureHeight);
  }
  return l;
}

OpeningWindow ComputeOpeningWindow(const Rect& usable, int asked) {
  constexpr int kMargin = 64;  // a window frame and a panel or two
  OpeningWindow w;
  // A requested scale is taken as given, even if larger than the area.
  const int scale = asked > 0 ? asked
                              : std::min((usable.width - kMargin) / kAspectWidth,
                                         (usable.height - kMargin) / kAspectHeight);
  if (scale >= 1) {
    w.place.width = kAspectWidth * scale;
    w.place.height = kAspectHeight * scale;
  } else if (usable.width >= kAspectWidth && usable.height >= kAspectHeight) {
    w.place.width = kAspectWidth;
    w.place.height = kAspectHeight;
  } else {
    // A width divisible by 4 makes the 4:3 height exact: a 600 x 400 area gives 533, cut to 532,
    // and a height of 399.
    const int width = std::min(usable.width, usable.height * kAspectWidth / kAspectHeight);
    w.place.width = std::max(4, width - width % 4);
    w.place.height = w.place.width * kAspectHeight / kAspectWidth;
  }
  // The max keeps an oversized window at the area's top left corner instead of a negative offset.
  w.place.x = usable.x + std::max(0, (usable.width - w.place.width) / 2);
  w.place.y = usable.y + std::max(0, (usable.height - w.place.height) / 2);
  w.minimumWidth = std::min(kAspectWidth / 2, w.place.width);
  w.minimumHeight = std::min(kAspectHeight / 2, w.place.height);
  return w;
}

}  // namespace pc::sdl
