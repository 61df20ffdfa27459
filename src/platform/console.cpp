// DOS's console services: reads from the keyboard buffer, character output to
// the front end's standard output and onto the text screen.
#include <cstring>

#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

namespace {

// Light grey on black, the attribute of a cleared text screen.
constexpr std::uint8_t kLegibleAttribute = 0x07;

// DOS teletype output onto the text screen at the cursor.
void EchoToTextScreen(std::uint8_t ch) {
  if (M.videoMode != kBiosTextMode || !M.frontEnd->EchoConsoleToTextScreen()) return;
  auto& [column, row] = M.cursorPos;
  switch (ch) {
    case '\n':
      ++row;
      break;
    case '\r':
      column = 0;
      break;
    case 8:
      if (column > 0) --column;
      break;
    case 7:
      break;
    default: {
      const auto cell = static_cast<std::size_t>(row * kTextColumns + column) * 2;
      M.text[cell] = ch;
      // A character in its cell's background colour could not be read (the
      // splash leaves every cell black on black): it is written light grey on
      // black, as on a freshly cleared screen.
      if ((M.text[cell + 1] & 0x0F) == (M.text[cell + 1] >> 4)) M.text[cell + 1] = kLegibleAttribute;
      if (++column == kTextColumns) {
        column = 0;
        ++row;
      }
    }
  }
  if (row == kTextRows) {
    constexpr std::size_t kRowBytes = std::size_t{kTextColumns} * 2;
    std::memmove(M.text.data(), M.text.data() + kRowBytes, kTextScreenBytes - kRowBytes);
    for (int c = 0; c < kTextColumns; ++c) {
      M.text[static_cast<std::size_t>((kTextRows - 1) * kTextColumns + c) * 2] = ' ';
      M.text[static_cast<std::size_t>((kTextRows - 1) * kTextColumns + c) * 2 + 1] = 7;
    }
    row = kTextRows - 1;
  }
  ++M.generation;
}

}  // namespace

bool ConsoleInputReady() {
  DeliverDue();
  CheckBreak();
  const bool waiting = KeyWaiting();
  NotePoll(waiting);
  return waiting;
}

std::uint8_t ConsoleReadNoEcho() {
  DeliverDue();
  for (;;) {
    if (M.scanPending) {
      M.scanPending = false;
      M.endedReads = 0;
      return M.pendingScan;
    }
    if (M.keyCount > 0) {
      Key key = PopKey();
      M.endedReads = 0;
      if (key.ascii == 0) {
        M.scanPending = true;
        M.pendingScan = key.scan;
      }
      return key.ascii;
    }
    if (M.breakFlag) {
      // The read does not check for the break key; like the console driver,
      // it hands a pending Ctrl+Break over as the character Ctrl+C.
      M.breakFlag = false;
      return 3;
    }
    if (InputEnded()) {
      // A read at an ended standard input returns at once; a program that
      // keeps reading there lets one tick pass per further read, so it
      // neither spins nor stops time.
      if (++M.endedReads > 1) WaitForInterrupt();
      return 0x1A;  // DOS's end-of-file character
    }
    WaitForInput();
  }
}

void ConsoleFlushInput() {
  DeliverDue();
  M.keyCount = 0;
  M.keyHead = 0;
  M.scanPending = false;
  // The direct read that follows the flush finds nothing left to take.
}

void ConsoleWriteChar(std::uint8_t ch) {
  DeliverDue();
  CheckBreak();
  M.frontEnd->WriteStandardOutput(ch);
  EchoToTextScreen(ch);
}

bool ConsoleInputEnded() {
  DeliverDue();
  return InputEnded();
}

}  // namespace pc
