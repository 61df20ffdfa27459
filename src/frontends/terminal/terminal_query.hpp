// What the terminal can show, asked of the terminal itself: a kitty graphics
// query, the window and cell sizes in pixels, the kitty keyboard protocol,
// and last the primary device attributes, which every terminal answers
// (sixel is attribute 4).
// Sizes the terminal gives through TIOCGWINSZ are filled in by the caller.
#pragma once

#include <string>

#include "frontends/terminal/graphics_mode.hpp"

namespace pc::term {

// No terminal's cell is this large; a claim beyond it is taken as this, so
// a cell's size times the columns (at most 65535) stays in an int.
inline constexpr int kMaxCellPixels = 1024;

struct TerminalReplies {
  bool attributes = false;  // the device attributes came: nothing more will
  bool kitty = false;
  bool sixel = false;
  int windowWidth = 0, windowHeight = 0;  // pixels, 0 when not told
  int cellWidth = 0, cellHeight = 0;
  int colourRegisters = 0;              // sixel colour registers, 0 when not told
  int sixelWidth = 0, sixelHeight = 0;  // the largest sixel image, 0 when not told
  bool kittyKeyboard = false;           // the kitty keyboard protocol answered (CSI ? u)
  int kittyKeyboardFlags = 0;           // the enhancements it last said are on
};

// The queries, ending with the device attributes request.
std::string QueryBytes();
// Whether to ask the number of sixel colour registers and the largest sixel
// image (CSI ? 1 ; 1 S, CSI ? 2 ; 1 S): sixel is what will be drawn in.
// Asked only then, as a terminal without sixel may not know the questions;
// again ended by the device attributes.
bool WantsSixelLimits(GraphicsMode requested, const TerminalReplies& replies);
std::string SixelLimitsQueryBytes();

// Takes the replies out of what the terminal sent; the other bytes (keys
// typed meanwhile) are appended to keys. A reply cut off at the end stays in
// the buffer for the next call.
void TakeReplies(std::string& buffer, TerminalReplies& replies, std::string& keys);

// The mode to draw in: the one asked for, or for Auto the best the replies
// allow (kitty, then sixel where the cell or window size is known, then blocks where
// the terminal answered at all, else none).
GraphicsMode ChooseMode(GraphicsMode requested, const TerminalReplies& replies);

}  // namespace pc::term
