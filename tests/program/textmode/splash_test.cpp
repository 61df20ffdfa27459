#include "program/textmode/splash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/render.hpp"
#include "program/textmode/textscreen.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/timer.hpp"
#include "program/timing/timer_probe.hpp"

namespace {

// A wait of n counts begun right after a tick ends on tick ceiling(n / 3).
constexpr std::uint64_t TicksFor(int counts) {
  return static_cast<std::uint64_t>((counts + 2) / 3);
}

// One way of a movement: how many steps it takes without a key and the
// counts of each, and whether a waiting key ends it after its current step
// (true) or only skips its pauses (false).
struct Way {
  int steps;
  int countsPerStep;
  bool keyEndsAfterStep;
  std::uint64_t Ticks() const { return static_cast<std::uint64_t>(steps) * TicksFor(countsPerStep); }
  std::uint64_t TicksWithKey() const { return keyEndsAfterStep ? TicksFor(countsPerStep) : 0; }
};

// 700 counts for rows, 2000 for sliding in.
constexpr std::array<Way, 4> kLogoWays = {
    {{7, 100, false}, {7, 100, false}, {7, 100, false}, {80, 25, false}}};
// 1580 for the ordered ways, 1600 for the random one (positions 0 to 79).
constexpr std::array<Way, 3> kCreditWays = {{{79, 20, false}, {79, 20, false}, {80, 20, true}}};
// 1800 for scrolling, 2000 sliding right, 2025 sliding left, 2000 and 1500 wiping.
constexpr std::array<Way, 6> kExitWays = {
    {{18, 100, true}, {18, 100, true}, {80, 25, false}, {81, 25, false}, {80, 25, true}, {10, 150, true}}};

constexpr int kBlackPause = 700;
constexpr int kBeforeCredit = 600;
constexpr int kHold = 2000;

struct Choice {
  std::uint32_t logo, credit, exit;
  std::uint32_t firstCreditPosition;  // forced first draw of the random credit way
};

// What one run of InitSplash showed, read at the moments the splash picks
// its ways (each pick follows the movement before it at once).
struct Trace {
  std::vector<std::uint32_t> draws;  // n of every R(n), in order
  std::uint64_t startTick = 0, logoPickTick = 0, creditPickTick = 0, exitPickTick = 0, endTick = 0;
  std::optional<std::uint32_t> firstExitDraw;
  ScreenImage logoDone{}, holdScreen{}, endScreen{};
  pc::CursorShape cursorWhilePlaying{}, cursorAfter{};
  std::size_t keysLeft = 99;
  bool keyPressedAfter = true;
  int exitCode = -1;
};

ScreenImage CopyOfScreen() {
  ScreenImage s;
  std::memcpy(s.data(), TextScreen(), s.size());
  return s;
}

Trace PlayOnce(const Choice& choice, std::optional<std::int64_t> keyAt) {
  pc::HeadlessMachine m;
  if (keyAt) m.TypeKeyAt(*keyAt, pc::KeyChar('x'));
  Trace t;
  int phase = 0;
  bool creditDrawn = false;
  pc::SetRandomHook([&](std::uint32_t n, std::uint32_t drawn) -> std::uint32_t {
    t.draws.push_back(n);
    const std::uint64_t now = pc::TimerInterruptsDelivered();
    if (phase == 0 && n == 4) {
      phase = 1;
      t.logoPickTick = now;
      t.cursorWhilePlaying = pc::GetCursorShape();
      return choice.logo;
    }
    if (phase == 1 && n == 3) {
      phase = 2;
      t.creditPickTick = now;
      t.logoDone = CopyOfScreen();
      return choice.credit;
    }
    if (phase == 2 && n == 6) {
      phase = 3;
      t.exitPickTick = now;
      t.holdScreen = CopyOfScreen();
      return choice.exit;
    }
    if (phase == 2 && n == 80 && !creditDrawn) {
      creditDrawn = true;
      return choice.firstCreditPosition;
    }
    if (phase == 3 && !t.firstExitDraw) t.firstExitDraw = drawn;
    return drawn;
  });
  pc::RunResult r = m.Run([&] {
    InitTimer();
    pc::SetCursorShape(0, 13);
    // Start on a tick, so every wait of the splash lasts a whole number of ticks.
    timer_probe::AwaitTicks(1);
    t.startTick = pc::TimerInterruptsDelivered();
    InitSplash();
    t.endTick = pc::TimerInterruptsDelivered();
    t.endScreen = CopyOfScreen();
    t.cursorAfter = pc::GetCursorShape();
    t.keysLeft = pc::TypeAheadCount();
    t.keyPressedAfter = KeyPressed();
  });
  t.exitCode = r.exitCode;
  return t;
}

constexpr int Offset(int column, int row) {
  return (row - 1) * 160 + (column - 1) * 2;
}

// The screen once the logo stands: rows 9 to 15 from column 2, the rest black.
ScreenImage LogoScreen() {
  ScreenImage s;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = 0;
  }
  for (int k = 0; k < 7; ++k) {
    for (int i = 1; i <= SplashLogo[k].length && i + 1 <= 80; ++i) {
      s[Offset(i + 1, 9 + k)] = static_cast<std::uint8_t>(SplashLogo[k].At(i));
      s[Offset(i + 1, 9 + k) + 1] = SplashLogoColours[k];
    }
  }
  return s;
}

void PutCreditPosition(ScreenImage& s, int k) {
  if (k < 1 || k > 80) return;
  s[Offset(k, 17)] = static_cast<std::uint8_t>(SplashCredit.At(k));
  s[Offset(k, 17) + 1] = 7;
}

ScreenImage HoldScreen() {
  ScreenImage s = LogoScreen();
  for (int k = 1; k <= SplashCredit.length; ++k) PutCreditPosition(s, k);
  return s;
}

// Every character a space and every pixel black.
::testing::AssertionResult Blank(const ScreenImage& s) {
  for (std::size_t i = 0; i < s.size(); i += 2) {
    if (s[i] != ' ') {
      return ::testing::AssertionFailure() << "column " << i / 2 % 80 + 1 << ", row " << i / 160 + 1
                                           << " holds '" << static_cast<char>(s[i]) << "'";
    }
  }
  std::memcpy(TextScreen(), s.data(), s.size());
  pc::Picture picture;
  pc::RenderScreen(picture, false);
  if (!std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) { return p == 0; })) {
    return ::testing::AssertionFailure() << "some pixel is lit";
  }
  return ::testing::AssertionSuccess();
}

ScreenImage BlankedColumn(ScreenImage s, int column) {
  for (int row = 1; row <= 25; ++row) s[Offset(column, row)] = ' ';
  return s;
}

ScreenImage BlankedRow(ScreenImage s, int row) {
  for (int column = 1; column <= 80; ++column) s[Offset(column, row)] = ' ';
  return s;
}

// Image rows to := from, for the given pairs in order.
ScreenImage Scrolled(ScreenImage s, int first, int last, int by) {
  for (int row = first; by > 0 ? row <= last : row >= last; row += (by > 0 ? 1 : -1)) {
    std::memmove(s.data() + (row - 1) * 160, s.data() + (row - 1 + by) * 160, 160);
  }
  return s;
}

// Six runs that between them take every logo, credit and exit way.
const Choice kChoices[] = {{0, 0, 0, 5}, {1, 1, 1, 5}, {2, 2, 2, 5},
                           {3, 0, 3, 5}, {0, 1, 4, 5}, {3, 2, 5, 0}};

void PrintTo(const Choice& c, std::ostream* os) {
  *os << "logo way " << c.logo << ", credit way " << c.credit << ", exit way " << c.exit;
}

std::string ChoiceName(const ::testing::TestParamInfo<Choice>& info) {
  const Choice& c = info.param;
  return "Logo" + std::to_string(c.logo) + "Credit" + std::to_string(c.credit) + "Exit" +
         std::to_string(c.exit);
}

class SplashWays : public ::testing::TestWithParam<Choice> {
 protected:
  void ExpectPicksInOrder(const Trace& t) {
    ASSERT_FALSE(t.draws.empty());
    EXPECT_EQ(t.draws.front(), 4u);
    EXPECT_EQ(std::count(t.draws.begin(), t.draws.end(), 3u), 1);
    EXPECT_EQ(std::count(t.draws.begin(), t.draws.end(), 6u), 1);
    const auto three = std::find(t.draws.begin(), t.draws.end(), 3u);
    const auto six = std::find(t.draws.begin(), t.draws.end(), 6u);
    EXPECT_LT(three, six);
  }
  void ExpectCursorAndKeys(const Trace& t) {
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.cursorWhilePlaying.startLine, 16);
    EXPECT_EQ(t.cursorWhilePlaying.endLine, 0);
    EXPECT_EQ(t.cursorAfter.startLine, 6);
    EXPECT_EQ(t.cursorAfter.endLine, 7);
    EXPECT_EQ(t.keysLeft, 0u);
    EXPECT_FALSE(t.keyPressedAfter);
    EXPECT_FALSE(TimerRunning);
  }
};

TEST_P(SplashWays, RunsEveryStepInFullWithoutAKey) {
  const Choice c = GetParam();
  const Trace t = PlayOnce(c, std::nullopt);
  ExpectPicksInOrder(t);
  ExpectCursorAndKeys(t);

  EXPECT_EQ(t.logoPickTick - t.startTick, TicksFor(kBlackPause));
  EXPECT_EQ(t.creditPickTick - t.logoPickTick, kLogoWays[c.logo].Ticks() + TicksFor(kBeforeCredit));
  EXPECT_EQ(t.exitPickTick - t.creditPickTick, kCreditWays[c.credit].Ticks() + TicksFor(kHold));
  EXPECT_EQ(t.endTick - t.exitPickTick, kExitWays[c.exit].Ticks());

  EXPECT_EQ(t.logoDone, LogoScreen());
  EXPECT_EQ(t.holdScreen, HoldScreen());
  EXPECT_TRUE(Blank(t.endScreen));
}

// The key comes during the black pause, which still runs in full.
TEST_P(SplashWays, AKeyHurriesEverythingAfterTheBlackPause) {
  const Choice c = GetParam();
  const Trace t = PlayOnce(c, 100 * pc::kClocksPerFastTick);
  ExpectPicksInOrder(t);
  ExpectCursorAndKeys(t);

  EXPECT_EQ(t.logoPickTick - t.startTick, TicksFor(kBlackPause));
  EXPECT_EQ(t.creditPickTick - t.logoPickTick, kLogoWays[c.logo].TicksWithKey());
  EXPECT_EQ(t.exitPickTick - t.creditPickTick, kCreditWays[c.credit].TicksWithKey());
  EXPECT_EQ(t.endTick - t.exitPickTick, kExitWays[c.exit].TicksWithKey());

  EXPECT_EQ(t.logoDone, LogoScreen());
  // The random credit way puts just its first position, which may be off screen.
  ScreenImage hold = c.credit == 2 ? LogoScreen() : HoldScreen();
  if (c.credit == 2) PutCreditPosition(hold, static_cast<int>(c.firstCreditPosition));
  EXPECT_EQ(t.holdScreen, hold);

  // The ways that end after their current step leave that one step's frame.
  switch (c.exit) {
    case 0:
      EXPECT_EQ(t.endScreen, Scrolled(hold, 1, 18, 1));
      break;
    case 1:
      EXPECT_EQ(t.endScreen, Scrolled(hold, 25, 9, -1));
      break;
    case 4:
      ASSERT_TRUE(t.firstExitDraw);
      EXPECT_EQ(t.endScreen, BlankedColumn(hold, static_cast<int>(*t.firstExitDraw) + 1));
      break;
    case 5:
      ASSERT_TRUE(t.firstExitDraw);
      EXPECT_EQ(t.endScreen, BlankedRow(hold, static_cast<int>(*t.firstExitDraw) + 9));
      break;
    default:
      EXPECT_TRUE(Blank(t.endScreen));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SplashWays, ::testing::ValuesIn(kChoices), ChoiceName);

// The logo and credit line as the hold shows them, as a picture to look at.
TEST(SplashPicture, HoldIsSavedAsAScreenshot) {
  pc::HeadlessMachine m;
  const std::string path = std::string(ZK_BINARY_DIR) + "/splash-hold.png";
  bool saved = false;
  ScreenImage shown{};
  pc::SetRandomHook([&](std::uint32_t n, std::uint32_t drawn) -> std::uint32_t {
    if (n == 6 && !saved) {
      shown = CopyOfScreen();
      saved = pc::SaveScreenshot(path);
    }
    return n == 4 || n == 3 ? 0 : drawn;
  });
  m.Run([] {
    InitTimer();
    InitSplash();
  });
  EXPECT_TRUE(saved) << path;
  EXPECT_EQ(shown, HoldScreen());
}

}  // namespace
