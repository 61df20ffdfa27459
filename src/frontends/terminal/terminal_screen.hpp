// The 80 x 25 text screen drawn in a terminal with ANSI colours: only what
// changed since the last drawing is sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.hpp"

namespace pc::term {

struct TerminalCursor {
  bool visible = false;
  int column = 0, row = 0;  // 0-based
};

class ScreenPainter {
 public:
  // The bytes that bring the terminal from what it shows to this screen
  // (kTextScreenBytes of character and attribute), clipped to the
  // terminal's size. Empty when nothing changed.
  std::string Update(const std::uint8_t* screen, TerminalCursor cursor, int columns, int rows);
  // The terminal's content is unknown (resized, continued): draw it whole.
  void Invalidate() { valid_ = false; }
  // The screen as plain lines, in colour, up to its last row that is not
  // blank: what stays in the terminal after the program.
  static std::string Transcript(const std::uint8_t* screen);

 private:
  std::array<std::uint8_t, kTextScreenBytes> shown_{};
  TerminalCursor shownCursor_;
  bool valid_ = false;
};

// Select Graphic Rendition for a text attribute (foreground low nibble,
// background high nibble), in the 16 ANSI colours.
std::string AttributeSgr(std::uint8_t attribute);
// The character a cell shows: printable ASCII as it is, others as '?'
// (0 and 255 as blanks).
char CellCharacter(std::uint8_t code);

}  // namespace pc::term
