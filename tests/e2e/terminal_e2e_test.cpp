// The game with no display at all: in a real pseudo-terminal (tmux), and
// with standard output and input redirected.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"
#include "tmux_harness.hpp"

namespace e2e {
namespace {

using zk_test::PrintTo;

constexpr char kMessage[] = "Mate vubec grafickou kartu?";
constexpr char kPrompt[] = "Konec libovolnou klavesou.";

// The colours in force where `text` begins in a screen captured with its
// SGR sequences: colour numbers 0..255, -1 for the terminal's default.
struct Colours {
  int foreground = -1, background = -1;
};

std::optional<Colours> ColoursAt(const std::string& screen, const std::string& text) {
  const std::size_t end = screen.find(text);
  if (end == std::string::npos) return std::nullopt;
  Colours colours;
  for (std::size_t at = screen.find("\x1b["); at < end; at = screen.find("\x1b[", at + 1)) {
    const std::size_t stop = screen.find_first_not_of("0123456789;", at + 2);
    if (stop == std::string::npos || screen[stop] != 'm') continue;
    std::vector<int> codes;
    std::stringstream list(screen.substr(at + 2, stop - at - 2));
    for (std::string code; std::getline(list, code, ';');)
      codes.push_back(code.empty() ? 0 : std::stoi(code));
    if (codes.empty()) codes.push_back(0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const int c = codes[i];
      if (c == 0) colours = {};
      if (c >= 30 && c <= 37) colours.foreground = c - 30;
      if (c >= 90 && c <= 97) colours.foreground = c - 90 + 8;
      if (c == 39) colours.foreground = -1;
      if (c >= 40 && c <= 47) colours.background = c - 40;
      if (c >= 100 && c <= 107) colours.background = c - 100 + 8;
      if (c == 49) colours.background = -1;
      if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
        (c == 38 ? colours.foreground : colours.background) = codes[i + 2];
        i += 2;
      }
    }
  }
  return colours;
}

// Whether `stty -a` shows the terminal in its ordinary cooked mode.
std::string CookedModeProblems(const std::string& stty) {
  std::string problems;
  std::stringstream words(stty);
  for (std::string w; words >> w;) {
    if (w == "-icanon" || w == "-echo" || w == "-isig" || w == "-icrnl" || w == "-ixon") problems += w + " ";
  }
  if (stty.find("icanon") == std::string::npos) problems += "no stty output";
  return problems;
}

enum class Ending { AnswerKey, CtrlCDuringSplash, Terminate, Interrupt, HangUp, Crash };

struct EndingCase {
  Ending ending;
  int exitCode;
  const char* name;
};

class TerminalTest : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override {
    if (const std::string missing = TmuxSession::MissingTools(); !missing.empty()) {
      GTEST_SKIP() << "terminal tests need " << missing << " (apt-get install tmux)";
    }
  }
  zk_test::TempDir dir_;
};

TEST_P(TerminalTest, RestoresTheTerminalOnEveryWayOut) {
  const EndingCase& c = GetParam();
  // Without terminal graphics: the text-mode start and the message.
  TmuxSession tmux("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + ShellQuote(ZK_GAME_PATH) +
                       " --terminal-graphics=none",
                   dir_.Path());
  ASSERT_TRUE(tmux.Started());
  // The splash appears on the text screen, drawn in the terminal.
  ASSERT_TRUE(tmux.WaitForScreenText("0000000", 10s)) << tmux.Screen();
  switch (c.ending) {
    case Ending::AnswerKey:
      ASSERT_TRUE(tmux.SendKeys({"x"}));  // hurries the splash along
      ASSERT_TRUE(tmux.WaitForScreenText(kPrompt, 10s)) << tmux.Screen();
      EXPECT_NE(tmux.Screen().find(kMessage), std::string::npos) << tmux.Screen();
      // Legible: light grey on black, where the splash left black on black.
      for (const char* text : {kMessage, kPrompt}) {
        const std::string screen = tmux.ColouredScreen();
        const auto colours = ColoursAt(screen, text);
        ASSERT_TRUE(colours.has_value()) << screen;
        EXPECT_EQ(colours->foreground, 7) << text << "\n" << screen;
        EXPECT_EQ(colours->background, 0) << text << "\n" << screen;
      }
      ASSERT_TRUE(tmux.SendKeys({"Enter"}));
      break;
    case Ending::CtrlCDuringSplash:
      ASSERT_TRUE(tmux.SendKeys({"C-c"}));
      break;
    case Ending::Terminate:
    case Ending::Interrupt:
    case Ending::HangUp:
    case Ending::Crash: {
      const auto pid = tmux.CommandPid("zirkovan");
      ASSERT_TRUE(pid.has_value());
      const int signal = c.ending == Ending::Terminate   ? SIGTERM
                         : c.ending == Ending::Interrupt ? SIGINT
                         : c.ending == Ending::HangUp    ? SIGHUP
                                                         : SIGSEGV;
      kill(*pid, signal);
      break;
    }
  }
  EXPECT_EQ(tmux.WaitExit(15s), c.exitCode);
  EXPECT_EQ(CookedModeProblems(tmux.TerminalModeAfter()), "");
  if (c.ending == Ending::AnswerKey) {
    // The message stays readable in the terminal after the program.
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find(std::string(" ") + kMessage), std::string::npos) << screen;
    EXPECT_NE(screen.find(std::string("          ") + kPrompt), std::string::npos) << screen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalTest,
    ::testing::Values(EndingCase{.ending = Ending::AnswerKey, .exitCode = 0, .name = "AnswerKey"},
                      EndingCase{
                          .ending = Ending::CtrlCDuringSplash, .exitCode = 255, .name = "CtrlCDuringSplash"},
                      EndingCase{.ending = Ending::Terminate, .exitCode = 255, .name = "Terminate"},
                      EndingCase{.ending = Ending::Interrupt, .exitCode = 255, .name = "Interrupt"},
                      EndingCase{.ending = Ending::HangUp, .exitCode = 255, .name = "HangUp"},
                      EndingCase{.ending = Ending::Crash, .exitCode = 128 + SIGSEGV, .name = "Crash"}),
    zk_test::RowNames{});

// tmux shows no pictures, but answers the device attributes: the game asks,
// finds no kitty graphics and no sixel, and draws in colour half blocks.
struct TmuxGraphicsCase {
  const char* name;
  int width, height;
  const char* option;  // "" for the default (auto)
  const char* shows;   // on the screen once the menu is up
};

class TmuxGraphicsTest : public ::testing::TestWithParam<TmuxGraphicsCase> {};

TEST_P(TmuxGraphicsTest, ShowsTheGameOrTheMessageAndRestoresTheTerminal) {
  const TmuxGraphicsCase& c = GetParam();
  if (const std::string missing = TmuxSession::MissingTools(); !missing.empty()) {
    GTEST_SKIP() << "terminal tests need " << missing << " (apt-get install tmux)";
  }
  const zk_test::TempDir scratch;
  const std::string& dir = scratch.Path();
  TmuxSession tmux("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER COLORTERM=truecolor " +
                       ShellQuote(ZK_GAME_PATH) + " " + c.option,
                   dir, c.width, c.height);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.WaitForScreenText("0000000", 10s)) << tmux.Screen();
  ASSERT_TRUE(tmux.SendKeys({"x"}));  // hurries the splash along
  ASSERT_TRUE(tmux.WaitForScreenText(c.shows, 10s)) << tmux.Screen();
  const bool blocks = std::string(c.shows) == "\xe2\x96\x80";
  if (blocks) {
    // The menu, faded in: a screen full of half blocks, and keys still reach
    // the game (Enter starts one).
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(tmux.SendKeys({"Enter"}));
    std::this_thread::sleep_for(3s);
    const std::string screen = tmux.Screen();
    std::size_t halves = 0;
    for (std::size_t at = screen.find(c.shows); at != std::string::npos; at = screen.find(c.shows, at + 1))
      ++halves;
    const int steps = std::min(c.width / 8, c.height / 3);  // of 8 x 3 cells, 4:3 in half blocks
    const auto pictureCells = static_cast<std::size_t>(steps * 8 * steps * 3);
    EXPECT_EQ(halves, pictureCells) << screen;
  }
  if (std::string(c.shows) == kPrompt) {
    ASSERT_TRUE(tmux.SendKeys({"Enter"}));
    EXPECT_EQ(tmux.WaitExit(15s), 0);
  } else {
    EXPECT_EQ(tmux.Screen().find("Mate vubec"), std::string::npos);
    const auto pid = tmux.CommandPid("zirkovan");
    ASSERT_TRUE(pid.has_value());
    kill(*pid, SIGTERM);
    EXPECT_EQ(tmux.WaitExit(15s), 255);
  }
  EXPECT_EQ(CookedModeProblems(tmux.TerminalModeAfter()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TmuxGraphicsTest,
    ::testing::Values(TmuxGraphicsCase{"AutoIsBlocks", 100, 40, "", "\xe2\x96\x80"},
                      TmuxGraphicsCase{"BlocksAsked", 120, 45, "--terminal-graphics=blocks", "\xe2\x96\x80"},
                      TmuxGraphicsCase{"TooSmall", 70, 24, "--terminal-graphics=blocks", "Zvetsete terminal"},
                      TmuxGraphicsCase{"None", 100, 40, "--terminal-graphics=none", kPrompt}),
    zk_test::RowNames{});

// The game in dir with no display to find, so it plays in the terminal
// (standard input /dev/null unless the options say otherwise).
ProcessOptions GameWithoutDisplay(const std::string& dir) {
  ProcessOptions options;
  options.argv = {ZK_GAME_PATH};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  options.workDir = dir;
  return options;
}

TEST(RedirectedTerminalTest, MessageGoesToStandardOutputAndEndOfInputEndsTheProgram) {
  const zk_test::TempDir scratch;
  const std::string& dir = scratch.Path();
  ProcessOptions options = GameWithoutDisplay(dir);
  Process game(options);  // standard input is /dev/null: ended from the start
  // The whole splash plays (no key comes), then the message, then the end.
  EXPECT_EQ(game.WaitExit(20s), 0);
  EXPECT_EQ(game.Output(), std::string("\n\r ") + kMessage + "\n\r\n\r          " + kPrompt);
}

// Standard input as a careless user or a hostile script gives it. Every run
// ends by itself (or at the stop signal), in bounded memory and with little
// CPU: the bounds are ten times and more what a run needs, so only a flood
// read without limit or a wait that spins can break them.
enum class Feed { DevNull, Closed, DevZero, FileOfNoKeys, FloodThenCtrlC };

struct HostileInputCase {
  const char* name;
  Feed feed;
  int exitCode;
};

class HostileInputTest : public ::testing::TestWithParam<HostileInputCase> {};

constexpr long kPeakKilobytesBound = 32 * 1024;
constexpr double kCpuSecondsBound = 0.2;

// Bytes that decode to no key at all (a letter beyond ASCII), so a flood of
// them keeps the splash playing.
std::string NoKeys(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + 2 <= bytes) text += "\xc3\xa9";
  return text;
}

TEST_P(HostileInputTest, EndsWithinBoundsOfMemoryAndCpu) {
  const HostileInputCase& c = GetParam();
  const zk_test::TempDir scratch;
  const std::string& dir = scratch.Path();
  ProcessOptions options = GameWithoutDisplay(dir);
  switch (c.feed) {
    case Feed::DevNull:
      break;
    case Feed::Closed:
      options.closeStdin = true;
      break;
    case Feed::DevZero:
      options.stdinPath = "/dev/zero";
      break;
    case Feed::FileOfNoKeys: {
      options.stdinPath = dir + "/input";
      std::ofstream(options.stdinPath, std::ios::binary) << NoKeys(50 << 20);
      break;
    }
    case Feed::FloodThenCtrlC:
      options.pipeStdin = true;
      break;
  }
  const auto started = Clock::now();
  Process game(options);
  ASSERT_TRUE(game.Started());
  if (c.feed == Feed::FileOfNoKeys) {
    // Still in the splash, reading its flood; a stop signal ends it at once.
    std::this_thread::sleep_for(2s);
    const auto signalled = Clock::now();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.WaitExit(20s), c.exitCode);
    EXPECT_LT(Clock::now() - signalled, 1s);
  } else if (c.feed == Feed::FloodThenCtrlC) {
    std::signal(SIGPIPE, SIG_IGN);
    std::this_thread::sleep_for(500ms);
    game.WriteStdin(NoKeys(60000) + "\x03");  // within a pipe's capacity
    EXPECT_EQ(game.WaitExit(20s), c.exitCode);
  } else {
    EXPECT_EQ(game.WaitExit(20s), c.exitCode);
    EXPECT_EQ(game.Output(), std::string("\n\r ") + kMessage + "\n\r\n\r          " + kPrompt);
  }
  EXPECT_LT(game.PeakKilobytes(), kPeakKilobytesBound);
  EXPECT_LT(game.CpuSeconds(), kCpuSecondsBound)
      << "in a run of " << std::chrono::duration<double>(Clock::now() - started).count() << " s";
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInputTest,
                         ::testing::Values(HostileInputCase{"DevNull", Feed::DevNull, 0},
                                           HostileInputCase{"Closed", Feed::Closed, 0},
                                           HostileInputCase{"DevZero", Feed::DevZero, 0},
                                           HostileInputCase{"FileOfNoKeys", Feed::FileOfNoKeys, 255},
                                           HostileInputCase{"FloodThenCtrlC", Feed::FloodThenCtrlC, 255}),
                         zk_test::RowNames{});

}  // namespace
}  // namespace e2e
