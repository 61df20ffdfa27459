// The game in a pseudo-terminal of a known size in pixels, in each picture
// mode: everything it writes is decoded by the model terminal, and the menu
// it shows is compared with the headless machine's rendering of the menu.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "frontends/headless/headless.hpp"
#include "platform/away_hold.hpp"
#include "platform/render.hpp"
#include "process.hpp"
#include "program/game/program.hpp"
#include "pty_game.hpp"
#include "support/case_names.hpp"
#include "support/terminal_model.hpp"
#include "support/test_files.hpp"

namespace e2e {
namespace {

using zk_test::PrintTo;

constexpr int kColumns = 100, kRows = 40, kCellWidth = 10, kCellHeight = 20;

// The menu after its fade, as the headless machine renders it.
const pc::Picture& HeadlessMenu() {
  static const pc::Picture menu = [] {
    pc::Picture picture;
    pc::HeadlessConfig config;
    config.limitClocks = 20 * pc::kPitInputHz;
    pc::HeadlessMachine machine(config);
    machine.TypeKeyAt(pc::kPitInputHz, pc::KeyChar('x'));
    machine.AtTime(15 * pc::kPitInputHz, [&] { pc::RenderScreen(picture, false); });
    machine.Run(ZirkovanMain);
    return picture;
  }();
  return menu;
}

int Channel(std::uint32_t c, int shift) {
  return static_cast<int>(c >> shift & 255);
}

struct PtyCase {
  const char* name;
  const char* mode;
  int tolerance;  // per channel
};

class PtyGraphicsTest : public ::testing::TestWithParam<PtyCase> {};

TEST_P(PtyGraphicsTest, WhatTheGameWritesDecodesToTheMenu) {
  const PtyCase& c = GetParam();
  const std::string dir = std::filesystem::temp_directory_path() / ("zk-pty-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=" + std::string(c.mode)}, dir,
               {kColumns, kRows, kCellWidth, kCellHeight});
  ASSERT_TRUE(game.Started());
  game.ReadUntilQuiet(1500ms, 5s);
  game.Type("x");                    // hurries the splash along
  game.ReadUntilQuiet(2500ms, 20s);  // the menu, faded in, then quiet
  const std::size_t menuBytes = game.Output().size();
  game.Type("\x1b[B");  // Down: the highlight moves
  game.ReadUntilQuiet(1500ms, 10s);
  const std::size_t downBytes = game.Output().size() - menuBytes;
  game.Type("\x1b[A");  // and back
  game.ReadUntilQuiet(1500ms, 10s);
  const std::string shownBytes = game.Output();
  EXPECT_EQ(game.End(), 255);

  TerminalModel terminal(kColumns, kRows, kCellWidth, kCellHeight);
  terminal.Feed(shownBytes);
  if (std::getenv("ZK_PTY_DUMP")) {
    FILE* f = std::fopen(std::getenv("ZK_PTY_DUMP"), "wb");
    std::fwrite(shownBytes.data(), 1, shownBytes.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(terminal.Errors(), 0);
  const pc::Picture& expected = HeadlessMenu();
  ASSERT_EQ(expected.width, 640);
  auto off = [&](std::uint32_t a, std::uint32_t b, int tolerance) {
    bool any = false;
    for (int shift : {0, 8, 16}) any |= std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance;
    return any;
  };
  const std::string mode = c.mode;
  if (mode == "kitty") {
    ASSERT_EQ(terminal.KittyImages().count(1), 1u);
    const auto& image = terminal.KittyImages().at(1);
    ASSERT_EQ(image.width, 640);
    int wrong = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      wrong += off(image.pixels[i], expected.pixels[i], 0);
    EXPECT_EQ(wrong, 0);
    // Centred: (100 - 64) / 2 columns and (40 - 24) / 2 rows before it.
    EXPECT_EQ(image.column, 18);
    EXPECT_EQ(image.row, 8);
  } else if (mode == "sixel") {
    // Wherever it was placed, at whole cells: the best match must be exact
    // within the percent colours.
    int best = 640 * 480, bestColumn = -1, bestRow = -1;
    for (int row = 0; row + 24 <= kRows; ++row) {
      for (int column = 0; column + 64 <= kColumns; ++column) {
        int wrong = 0;
        for (int y = 0; y < 480 && wrong < best; ++y)
          for (int x = 0; x < 640; ++x)
            wrong += off(terminal.SixelPixel(column * kCellWidth + x, row * kCellHeight + y),
                         expected.pixels[static_cast<std::size_t>(y * 640 + x)], c.tolerance);
        if (wrong < best) {
          best = wrong;
          bestColumn = column;
          bestRow = row;
        }
      }
    }
    EXPECT_EQ(best, 0) << "best at column " << bestColumn << ", row " << bestRow;
    EXPECT_EQ(bestColumn, 18);
    EXPECT_EQ(bestRow, 7) << "centred above the last row";
  } else {
    // 96 x 36 cells (the largest 8 x 3 steps in 100 x 40), centred: each
    // half block the mean of its 6 2/3 x 6 2/3 pixels.
    const double side = 640.0 / 96;
    int worst = 0;
    for (int row = 0; row < 36; ++row) {
      for (int column = 0; column < 96; ++column) {
        const auto& cell = terminal.At(2 + column, 2 + row);
        ASSERT_EQ(cell.text, "\xe2\x96\x80") << column << ", " << row;
        for (int half = 0; half < 2; ++half) {
          const std::uint32_t colour = half == 0 ? cell.fg : cell.bg;
          const int y = row * 2 + half;
          double sum[3] = {0, 0, 0}, weight = 0;
          for (int py = static_cast<int>(y * side); py < std::ceil((y + 1) * side); ++py) {
            const double wy = std::min((y + 1) * side, py + 1.0) - std::max(y * side, 1.0 * py);
            for (int px = static_cast<int>(column * side); px < std::ceil((column + 1) * side); ++px) {
              const double w =
                  wy * (std::min((column + 1) * side, px + 1.0) - std::max(column * side, 1.0 * px));
              const std::uint32_t p = expected.pixels[static_cast<std::size_t>(py * 640 + px)];
              for (int k = 0; k < 3; ++k) sum[k] += w * Channel(p, 16 - 8 * k);
              weight += w;
            }
          }
          for (int k = 0; k < 3; ++k)
            worst = std::max(
                worst,
                static_cast<int>(std::lround(std::abs(sum[k] / weight - Channel(colour, 16 - 8 * k)))));
        }
      }
    }
    EXPECT_LE(worst, c.tolerance);
  }
  // A key in the menu sends only the changed parts.
  EXPECT_LT(downBytes, menuBytes / 4) << downBytes << " bytes for a key, " << menuBytes << " for the start";
  std::filesystem::remove_all(dir);
}

// What the model terminal shows after everything the game wrote so far:
// the kitty picture, the bottom row's text and the top row's.
struct Shown {
  std::vector<std::uint32_t> picture;
  std::string bottomRow, topRow;
};
Shown ShownNow(const PtyGame& game) {
  TerminalModel terminal(kColumns, kRows, kCellWidth, kCellHeight);
  terminal.Feed(game.Output());
  Shown shown;
  if (terminal.KittyImages().count(1) == 1) shown.picture = terminal.KittyImages().at(1).pixels;
  for (int column = 0; column < kColumns; ++column) {
    shown.bottomRow += terminal.At(column, kRows - 1).text;
    shown.topRow += terminal.At(column, 0).text;
  }
  return shown;
}

enum class Away { Focus, TooSmall };
struct AwayCase {
  const char* name;
  Away away;
};
class PtyHoldTest : public ::testing::TestWithParam<AwayCase> {};

// A game is started, the player goes away for 2.5 s (the caterpillar would
// meet the fence meanwhile) and comes back: the picture stands still until a
// key, which only ends the hold, and the game goes on from where it was.
TEST_P(PtyHoldTest, TheGameHoldsWhileAwayAndUntilAKeyAfterTheReturn) {
  const AwayCase& c = GetParam();
  const std::string dir =
      std::filesystem::temp_directory_path() / ("zk-pty-hold-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=kitty"}, dir, {kColumns, kRows, kCellWidth, kCellHeight});
  ASSERT_TRUE(game.Started());
  game.ReadUntilQuiet(1500ms, 5s);
  game.Type("x");                    // hurries the splash along
  game.ReadUntilQuiet(2500ms, 20s);  // the menu, faded in, then quiet
  game.Type("\r");                   // "Start!"
  game.ReadFor(1200ms);              // the game's fade in and its first steps
  const std::string notice = pc::kHeldNotice;

  const Shown before = ShownNow(game);
  ASSERT_FALSE(before.picture.empty());
  if (c.away == Away::Focus) {
    game.Type("\x1b[O");
  } else {
    game.Resize({30, 10, kCellWidth, kCellHeight});  // room for 300 x 200 pixels: less than half the screen
  }
  game.ReadFor(400ms);
  const Shown left = ShownNow(game);
  if (c.away == Away::TooSmall) {
    EXPECT_EQ(left.topRow.substr(0, 43), "Zvetsete terminal alespon na 32 x 12 znaku.");
    EXPECT_TRUE(left.picture.empty()) << "the picture is taken away";
  }
  game.Type("\x1b[D");  // keys while away do nothing
  game.ReadFor(2500ms);
  EXPECT_EQ(ShownNow(game).picture, left.picture) << "the game went on while away";

  if (c.away == Away::Focus) {
    game.Type("\x1b[I");
  } else {
    game.Resize({kColumns, kRows, kCellWidth, kCellHeight});
  }
  game.ReadFor(1000ms);
  const Shown back = ShownNow(game);
  ASSERT_EQ(back.picture.size(), before.picture.size());
  // Where it was when the player left: a step at most (a cell and the one
  // behind, 40 x 40 pixels each) after the last picture before.
  int moved = 0;
  for (std::size_t i = 0; i < back.picture.size(); ++i) moved += back.picture[i] != before.picture[i];
  EXPECT_LE(moved, 2 * 40 * 40);
  EXPECT_EQ(back.bottomRow.substr(0, notice.size()), notice);
  game.ReadFor(1500ms);
  EXPECT_EQ(ShownNow(game).picture, back.picture) << "the game went on before a key";

  game.Type("x");  // ends the hold, and is no key of the game's
  game.ReadFor(1000ms);
  const Shown going = ShownNow(game);
  EXPECT_NE(going.picture, back.picture) << "the game stood still after the key";
  EXPECT_EQ(going.bottomRow.find("zastaveno"), std::string::npos);
  EXPECT_EQ(game.End(), 255);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Causes, PtyHoldTest,
                         ::testing::Values(AwayCase{"LostFocus", Away::Focus},
                                           AwayCase{"TooSmall", Away::TooSmall}),
                         zk_test::RowNames{});

// Keys flooding in while the game waits for the terminal's answers (this
// terminal gives none, so the query waits its whole second): they go into
// the keyboard's buffer like any others, so memory stays as it was (tens of
// megabytes typed would take hundreds kept as keys), and the game ends as
// asked, with 255.
TEST(PtyQueryTest, AFloodOfKeysDuringTheQueryIsBounded) {
  const std::string dir =
      std::filesystem::temp_directory_path() / ("zk-pty-flood-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=blocks"}, dir, {kColumns, kRows, kCellWidth, kCellHeight});
  ASSERT_TRUE(game.Started());
  const auto until = Clock::now() + 10s;
  while (game.Output().find("\x1b[c") == std::string::npos && Clock::now() < until)
    game.ReadUntilQuiet(20ms, 100ms);
  ASSERT_NE(game.Output().find("\x1b[c"), std::string::npos) << "the query was not sent";
  const std::size_t typed = game.Flood('x', 1500ms);
  EXPECT_GT(typed, std::size_t{1} << 20) << "the flood was too small to show anything";
  EXPECT_EQ(game.End(), 255);
  EXPECT_LT(game.PeakKilobytes(), 100 * 1024) << typed << " bytes typed";
  std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------ signals

// The game's own way out of its screen, and its way in.
constexpr std::string_view kLeftScreen = "\x1b[?25h\x1b[?1049l";
constexpr std::string_view kEnteredScreen = "\x1b[?1049h";

bool PlainMode(const termios& mode) {
  constexpr tcflag_t kPlain = ICANON | ECHO | ISIG;
  return (mode.c_lflag & kPlain) == kPlain;
}

struct SignalCase {
  const char* name;
  int signal;
};

class PtySignalTest : public ::testing::TestWithParam<SignalCase> {};

// Every signal whose default would end the program ends it as SIGTERM does:
// the terminal left as it was found (its modes, the screen, the cursor),
// exit status 255, and the recording put in place with nothing beside it.
TEST_P(PtySignalTest, PutsTheTerminalBackAndKeepsTheRecording) {
  const zk_test::TempDir scratch;
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=blocks", "--record-input", "run.rec"}, scratch.Path(),
               {kColumns, kRows, kCellWidth, kCellHeight});
  ASSERT_TRUE(game.Started());
  game.ReadFor(1500ms);
  ASSERT_FALSE(PlainMode(game.Mode())) << "the game's own modes while it runs";
  game.Signal(GetParam().signal);
  EXPECT_EQ(game.Wait(10s), 255);
  EXPECT_TRUE(PlainMode(game.Mode()));
  const std::string& out = game.Output();
  EXPECT_NE(out.rfind(kLeftScreen), std::string::npos);
  EXPECT_GT(out.rfind(kLeftScreen), out.rfind(kEnteredScreen));
  const std::string recording = zk_test::ReadText(std::filesystem::path(scratch.Path()) / "run.rec");
  EXPECT_TRUE(recording.starts_with("zirkovan-input 2\n")) << recording;
  EXPECT_NE(recording.find("\nclose "), std::string::npos) << recording;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1) << "no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PtySignalTest,
    ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Hup", SIGHUP}, SignalCase{"Usr1", SIGUSR1},
                      SignalCase{"Usr2", SIGUSR2}, SignalCase{"Alrm", SIGALRM}, SignalCase{"Pipe", SIGPIPE},
                      SignalCase{"Quit", SIGQUIT}, SignalCase{"Vtalrm", SIGVTALRM},
                      SignalCase{"Prof", SIGPROF}, SignalCase{"Trap", SIGTRAP}, SignalCase{"Sys", SIGSYS},
                      SignalCase{"Io", SIGIO}, SignalCase{"Stkflt", SIGSTKFLT}, SignalCase{"Xcpu", SIGXCPU},
                      SignalCase{"RealTimeFirst", SIGRTMIN}, SignalCase{"RealTimeLast", SIGRTMAX}),
    zk_test::RowNames{});

// A stop (Ctrl+Z, or TSTP, TTIN, TTOU from outside) gives the shell its
// terminal as it was; back, the game sets its own up again and draws the
// whole picture. The pty's process group is orphaned, so the stop itself is
// passed over by the system and the game comes back at once.
TEST(PtySuspend, GivesTheTerminalBackAndDrawsAgainOnItsReturn) {
  const zk_test::TempDir scratch;
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=blocks"}, scratch.Path(),
               {kColumns, kRows, kCellWidth, kCellHeight});
  ASSERT_TRUE(game.Started());
  game.ReadFor(1500ms);
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU, 0}) {
    const std::size_t before = game.Output().size();
    if (stop == 0) {
      game.Type("\x1a");  // Ctrl+Z
    } else {
      game.Signal(stop);
    }
    game.ReadFor(500ms);
    const std::string_view after = std::string_view(game.Output()).substr(before);
    const std::size_t left = after.find(kLeftScreen), entered = after.find(kEnteredScreen);
    EXPECT_NE(left, std::string_view::npos) << stop;
    EXPECT_NE(entered, std::string_view::npos) << stop;
    EXPECT_LT(left, entered) << stop;
    EXPECT_GT(after.size() - entered, 2000u) << "the whole picture drawn again, " << stop;
    EXPECT_FALSE(PlainMode(game.Mode())) << "the game's own modes again, " << stop;
  }
  EXPECT_EQ(game.End(), 255);
  EXPECT_TRUE(PlainMode(game.Mode()));
}

// A terminal that claims 64000 x 64000 pixels: the kitty picture stops at
// its memory's cap (64 MB), not at its 8192 pixels a side (half a gigabyte).
TEST(PtyHugeTerminal, KittyPicturesStayWithinTheirMemory) {
  const zk_test::TempDir scratch;
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=kitty"}, scratch.Path(), {400, 200, 160, 320});
  ASSERT_TRUE(game.Started());
  game.ReadFor(1s);
  game.Type("x");  // the splash hurried: the menu's pictures come
  game.ReadFor(8s);
  EXPECT_EQ(game.End(), 255);
  EXPECT_LT(game.PeakKilobytes(), 96 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Modes, PtyGraphicsTest,
                         ::testing::Values(PtyCase{"Kitty", "kitty", 0}, PtyCase{"Sixel", "sixel", 2},
                                           PtyCase{"Blocks", "blocks", 1}),
                         zk_test::RowNames{});

}  // namespace
}  // namespace e2e
