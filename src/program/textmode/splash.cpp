// The text-mode splash: the logo comes in, the credit line is written, both
// stay a while and leave, each movement in a way picked at random. A waiting
// key hurries everything after it; InitSplash throws that key away.
#include "program/textmode/splash.hpp"

#include <cstring>

#include "platform/platform.hpp"
#include "program/textmode/texts.hpp"
#include "program/textmode/textscreen.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/timer.hpp"

namespace {

constexpr std::int8_t kLogoColumn = 2;
constexpr std::int8_t kLogoTopRow = 9;
constexpr std::int8_t kCreditRow = 17;
constexpr std::uint8_t kCreditAttribute = 7;
constexpr int kLogoRows = 7;

// Pauses and waits, in TickCounter units.
constexpr std::uint16_t kBlackPause = 700;
constexpr std::uint16_t kLogoRowPause = 100;
constexpr std::uint16_t kFramePause = 25;
constexpr std::uint16_t kBeforeCreditPause = 600;
constexpr std::uint16_t kCreditCharPause = 20;
constexpr std::uint16_t kHoldTime = 2000;
constexpr std::uint16_t kScrollWait = 100;
constexpr std::uint16_t kWipeColumnWait = 25;
constexpr std::uint16_t kWipeRowWait = 150;

// Everything the splash works with while it plays.
struct SplashState {
  ScreenImage image;
  std::array<bool, pc::kTextColumns + 1> todo;  // positions of a random-order way still to do
  std::uint8_t creditLength;
};
SplashState S;

std::int8_t R(std::uint32_t n) {
  return static_cast<std::int8_t>(pc::Random(n));
}

// A step that a waiting key cuts short.
void KeyPause(std::uint16_t n) {
  if (!KeyPressed()) WaitTimer(n);
}

void ShowImage() {
  std::memcpy(TextScreen(), S.image.data(), S.image.size());
}

void CaptureScreen() {
  std::memcpy(S.image.data(), TextScreen(), S.image.size());
}

void MoveImageRow(int to, int from) {
  std::memmove(S.image.data() + static_cast<std::ptrdiff_t>(to - 1) * kTextRowBytes,
               S.image.data() + static_cast<std::ptrdiff_t>(from - 1) * kTextRowBytes, kTextRowBytes);
}

void MarkTodo(int last) {
  for (int i = 0; i <= last; ++i) S.todo[static_cast<std::size_t>(i)] = true;
}

// Draws again while it hits a position already done.
std::int8_t DrawTodo(std::uint32_t n, std::int8_t offset) {
  std::int8_t k;
  do {
    k = static_cast<std::int8_t>(R(n) + offset);
  } while (!S.todo[static_cast<std::size_t>(k)]);
  S.todo[static_cast<std::size_t>(k)] = false;
  return k;
}

void PutLogoRow(int k) {
  const auto row = static_cast<std::size_t>(k);
  PutText(kLogoColumn, static_cast<std::int8_t>(kLogoTopRow + k), SplashLogoColours[row], SplashLogo[row]);
}

void PutLogoRowTo(std::int8_t column, int k) {
  const auto row = static_cast<std::size_t>(k);
  PutTextTo(S.image, column, static_cast<std::int8_t>(kLogoTopRow + k), SplashLogoColours[row],
            SplashLogo[row]);
}

void PutCreditChar(int k) {
  // Position 0 falls on column 0, off the screen, and shows nothing.
  const char c = k >= 1 ? Texts().splashCredit.At(k) : ' ';
  PutChar(static_cast<std::int8_t>(k), kCreditRow, kCreditAttribute, c);
}

// ------------------------------------------------------------- logo ways

void LogoRowsInOrder(int first, int step) {
  for (int k = first; k >= 0 && k < kLogoRows; k += step) {
    StartTimer();
    PutLogoRow(k);
    KeyPause(kLogoRowPause);
  }
}

void LogoRowsAtRandom() {
  MarkTodo(kLogoRows - 1);
  for (int i = 0; i < kLogoRows; ++i) {
    StartTimer();
    PutLogoRow(DrawTodo(kLogoRows, 0));
    KeyPause(kLogoRowPause);
  }
}

// Even rows come in from the left, odd rows from the right, meeting at
// column 2 in the last frame.
void LogoSlidesIn() {
  for (int s = 1; s <= 80; ++s) {
    StartTimer();
    ClearBuffer(S.image);
    for (int k = 0; k < kLogoRows; ++k) {
      PutLogoRowTo(static_cast<std::int8_t>(k % 2 == 0 ? s - 78 : 82 - s), k);
    }
    ShowImage();
    KeyPause(kFramePause);
  }
}

void BringLogoIn(std::int8_t way) {
  switch (way) {
    case 0:
      LogoRowsInOrder(0, 1);
      break;
    case 1:
      LogoRowsInOrder(kLogoRows - 1, -1);
      break;
    case 2:
      LogoRowsAtRandom();
      break;
    default:
      LogoSlidesIn();
      break;
  }
}

// ----------------------------------------------------------- credit ways

void CreditInOrder(int first, int step) {
  for (int k = first; k >= 1 && k <= S.creditLength; k += step) {
    StartTimer();
    PutCreditChar(k);
    KeyPause(kCreditCharPause);
  }
}

void CreditAtRandom() {
  MarkTodo(pc::kTextColumns);
  const int positions = S.creditLength + 1;
  for (int i = 0; i < positions; ++i) {
    StartTimer();
    PutCreditChar(DrawTodo(static_cast<std::uint32_t>(positions), 0));
    WaitTimer(kCreditCharPause);
    if (KeyPressed()) break;
  }
}

void WriteCredit(std::int8_t way) {
  switch (way) {
    case 0:
      CreditInOrder(1, 1);
      break;
    case 1:
      CreditInOrder(S.creditLength, -1);
      break;
    default:
      CreditAtRandom();
      break;
  }
}

// ------------------------------------------------------------- exit ways

void ScrollUp() {
  CaptureScreen();
  for (int step = 0; step < 18; ++step) {
    StartTimer();
    for (int s = 1; s <= 18; ++s) MoveImageRow(s, s + 1);
    ShowImage();
    WaitTimer(kScrollWait);
    if (KeyPressed()) break;
  }
}

void ScrollDown() {
  CaptureScreen();
  for (int step = 0; step < 18; ++step) {
    StartTimer();
    for (int s = 25; s >= 9; --s) MoveImageRow(s, s - 1);
    ShowImage();
    WaitTimer(kScrollWait);
    if (KeyPressed()) break;
  }
}

// Logo and credit line drawn from the same column, frame after frame.
void SlideFrame(std::int8_t s) {
  StartTimer();
  ClearBuffer(S.image);
  for (int k = 0; k < kLogoRows; ++k) PutLogoRowTo(s, k);
  PutTextTo(S.image, s, kCreditRow, kCreditAttribute, Texts().splashCredit);
  ShowImage();
  KeyPause(kFramePause);
}

void SlideRight() {
  for (int s = 2; s <= 81; ++s) SlideFrame(static_cast<std::int8_t>(s));
}

void SlideLeft() {
  for (int s = 0; s >= -80; --s) SlideFrame(static_cast<std::int8_t>(s));
}

void WipeColumns() {
  MarkTodo(pc::kTextColumns);
  for (int step = 0; step < 80; ++step) {
    StartTimer();
    ClearColumn(DrawTodo(pc::kTextColumns, 1));
    WaitTimer(kWipeColumnWait);
    if (KeyPressed()) break;
  }
}

void WipeRows() {
  MarkTodo(pc::kTextColumns);
  for (int step = 0; step < 10; ++step) {
    StartTimer();
    ClearRow(DrawTodo(10, kLogoTopRow));
    WaitTimer(kWipeRowWait);
    if (KeyPressed()) break;
  }
}

void TakeEverythingOut(std::int8_t way) {
  switch (way) {
    case 0:
      ScrollUp();
      break;
    case 1:
      ScrollDown();
      break;
    case 2:
      SlideRight();
      break;
    case 3:
      SlideLeft();
      break;
    case 4:
      WipeColumns();
      break;
    default:
      WipeRows();
      break;
  }
}

}  // namespace

void PlaySplash() {
  S.creditLength = Texts().splashCredit.length;
  // Line 16 lies below the 16-line character cell: no cursor shows.
  pc::SetCursorShape(16, 0);

  ClearScreen();

  // The black pause runs in full, key or not.
  StartTimer();
  WaitTimer(kBlackPause);

  BringLogoIn(R(4));

  // A skipped pause leaves the timer running; the next wait must start afresh.
  StopTimer();
  KeyPause(kBeforeCreditPause);

  WriteCredit(R(3));

  StartTimer();
  while (!TimerReached(kHoldTime) && !KeyPressed()) pc::WaitForInterrupt();
  StopTimer();

  TakeEverythingOut(R(6));

  StopTimer();
  pc::SetCursorShape(6, 7);
}

void InitSplash() {
  pc::RandomizeFromTimeOfDay();
  PlaySplash();
  FlushKeys();
}
