// The text screen (cells, cursor) and the graphics screen (video modes, the
// 640 x 480 colour numbers), and the count of changes the front ends present.
#include <algorithm>

#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

namespace {
// Never reset with the machine, so a reader's count from an earlier run
// stays below every mark made since.
std::uint64_t videoMarks = 0;
}  // namespace

void detail::MarkAllVideo() {
  M.wholeMark = ++videoMarks;
}

void detail::ClearTextScreen() {
  for (std::size_t i = 0; i < kTextScreenBytes; i += 2) {
    M.text[i] = ' ';
    M.text[i + 1] = 7;
  }
  M.cursorPos = {0, 0};
}

// ----------------------------------------------------------- text screen

std::uint8_t* TextScreenMemory() {
  return M.text.data();
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  DeliverDue();
  M.cursorShape = {startLine, endLine};
  ++M.generation;
}

CursorShape GetCursorShape() {
  return M.cursorShape;
}

CursorPosition GetCursorPosition() {
  return M.cursorPos;
}

// ------------------------------------------------------------------ video

bool GraphicsDisplayPresent() {
  DeliverDue();
  return M.frontEnd->HasGraphicsDisplay();
}

bool SetVideoMode(std::uint8_t biosMode) {
  DeliverDue();
  if (biosMode == kBiosVgaMode) {
    if (!M.frontEnd->CanSetVgaMode()) return false;
    std::fill(M.video.begin(), M.video.end(), std::uint8_t{0});
  } else if (biosMode == kBiosTextMode) {
    ClearTextScreen();
  } else {
    return false;
  }
  M.videoMode = biosMode;
  MarkAllVideo();
  LoadStandardColours();
  return true;
}

std::uint8_t CurrentVideoMode() {
  return M.videoMode;
}

std::uint8_t* VideoMemory() {
  return M.video.data();
}

void MarkVideoDirty() {
  MarkAllVideo();
  ++M.generation;
}

void MarkVideoDirty(int x1, int y1, int x2, int y2) {
  ++M.generation;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const std::uint64_t mark = ++videoMarks;
  for (int row = y1 / kVideoTileSize; row <= y2 / kVideoTileSize; ++row) {
    for (int column = x1 / kVideoTileSize; column <= x2 / kVideoTileSize; ++column) {
      M.tileMarks[VideoTileIndex(column, row)] = mark;
    }
  }
}

VideoTiles TakeVideoChanges(VideoChangeReader& reader) {
  VideoTiles changed;
  if (reader.seen == 0 || M.wholeMark > reader.seen) {
    changed.set();
  } else {
    for (std::size_t t = 0; t < kVideoTileCount; ++t) changed[t] = M.tileMarks[t] > reader.seen;
  }
  reader.seen = videoMarks;
  return changed;
}

std::uint64_t ScreenGeneration() {
  // The text screen is written straight into memory, so changes there are
  // found by comparing with what was last seen.
  if (M.videoMode == kBiosTextMode && M.text != M.textSeen) {
    M.textSeen = M.text;
    ++M.generation;
  }
  return M.generation;
}

}  // namespace pc
