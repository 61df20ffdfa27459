/*
 * Turns a text screen of character and attribute byte pairs into terminal escape sequences. Update
 * compares the screen with the copy kept from the previous call, returns only what differs and
 * then records the new screen as shown, so its output must reach the terminal complete and in
 * order. Transcript keeps no such record and writes the whole screen as plain coloured lines.
 */
#include "frontends/terminal/terminal_screen.hpp"

#include <algorithm>

namespace pc::term {
namespace {

// The adapter's colour order (blue before red) in the terminal's order.
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};
// Unchanged cells between two changed ones are sent again when the gap is
// this short: fewer bytes than a cursor move, and text stays in one piece.
constexpr int kRewriteGap = 6;

// Rows and columns count from 0 here but from 1 in the escape sequence.
void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

// The low four bits are the foreground, the high four the background, and 8 to 15 are the bright
// colours. 0x1E, yellow on blue, gives codes 93 and 44.
std::string AttributeSgr(std::uint8_t attribute) {
  const std::size_t fg = attribute & 15U;
  const std::size_t bg = (attribute >> 4) & 15U;
  const int fgCode = fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8];
  const int bgCode = bg < 8 ? 40 + kAnsiOf[bg] : 100 + kAnsiOf[bg - 8];
  return "\x1b[0;" + std::to_string(fgCode) + ';' + std::to_string(bgCode) + 'm';
}

// Exactly one character comes out for each cell, which keeps the columns aligned.
char CellCharacter(std::uint8_t code) {
  if (code >= 0x20 && code <= 0x7E) return static_cast<char>(code);
  if (code == 0 || code == 255) return ' ';
  return '?';
}

std::string ScreenPainter::Update(const std::uint8_t* screen, TerminalCursor cursor, int columns, int rows) {
  std::string out;
  const int showColumns = std::clamp(columns, 0, kTextColumns);
  const int showRows = std::clamp(rows, 0, kTextRows);
  // No attribute byte equals -1, so the first cell sent in each call states its colours.
  int attribute = -1;
  for (int row = 0; row < showRows; ++row) {
    const std::uint8_t* line = screen + static_cast<std::ptrdiff_t>(row) * kTextColumns * 2;
    const std::uint8_t* was = shown_.data() + static_cast<std::ptrdiff_t>(row) * kTextColumns * 2;
    int column = 0;
    while (column < showColumns) {
      auto same = [&](int c) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(c) * 2;
        // While valid_ is false no cell counts as the same, which repaints everything.
        return valid_ && line[at] == was[at] && line[at + 1] == was[at + 1];
      };
      if (same(column)) {
        ++column;
        continue;
      }
      // A run of changed cells, joined across short gaps.
      int end = column + 1;
      // Changed cells 3 and 10 have six unchanged between them and form one run; 3 and 11 form
      // two. As end moves only on a change, trailing unchanged cells are not sent.
      for (int c = column + 1, gap = 0; c < showColumns; ++c) {
        if (!same(c)) {
          gap = 0;
          end = c + 1;
        } else if (++gap > kRewriteGap) {
          break;
        }
      }
      MoveTo(out, row, column);
      for (int c = column; c < end; ++c) {
        if (line[c * 2 + 1] != attribute) {
          attribute = line[c * 2 + 1];
          out += AttributeSgr(static_cast<std::uint8_t>(attribute));
        }
        out += CellCharacter(line[static_cast<std::ptrdiff_t>(c) * 2]);
      }
      column = end;
    }
  }
  const bool cursorShows = cursor.visible && cursor.row < showRows && cursor.column < showColumns;
  const bool cursorMoved = cursor.column != shownCursor_.column || cursor.row != shownCursor_.row;
  // Writing cells moves the terminal's cursor, so any output means it must be placed again.
  if (!out.empty() || !valid_ || cursorShows != shownCursor_.visible || (cursorShows && cursorMoved)) {
    if (cursorShows) {
      MoveTo(out, cursor.row, cursor.column);
      out += "\x1b[?25h";
    } else {
      out += "\x1b[?25l";
    }
  }
  std::copy(screen, screen + kTextScreenBytes, shown_.begin());
  shownCursor_ = cursor;
  // Keeps whether the cursor really showed, so one entering or leaving the visible part is
  // noticed.
  shownCursor_.visible = cursorShows;
  valid_ = true;
  return out;
}

std::string ScreenPainter::Transcript(const std::uint8_t* screen) {
  auto blank = [&](int row, int column) {
    const int cell = (row * kTextColumns + column) * 2;
    // The foreground does not matter, as a space shows only its background.
    return CellCharacter(screen[cell]) == ' ' && (screen[cell + 1] & 0xF0) == 0;
  };
  int lastRow = -1;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      // Blank rows between written ones are kept; only those after the last are dropped.
      if (!blank(row, column)) lastRow = row;
    }
  }
  std::string out;
  for (int row = 0; row <= lastRow; ++row) {
    int end = kTextColumns;
    while (end > 0 && blank(row, end - 1)) --end;
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      const std::uint8_t a = screen[(row * kTextColumns + column) * 2 + 1];
      if (a != attribute) {
        attribute = a;
        out += AttributeSgr(a);
      }
      out += CellCharacter(screen[static_cast<std::ptrdiff_t>(row * kTextColumns + column) * 2]);
    }
    // The reset keeps a background from spilling into the next line, and is why each row states
    // its colours afresh.
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace pc::term
