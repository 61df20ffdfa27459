// The game with no display at all: in a real pseudo-terminal (tmux), and
// with standard output and input redirected.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "process.hpp"
#include "support/case_names.hpp"
#include "tmux_harness.hpp"

namespace e2e {
namespace {

using zk_test::PrintTo;

constexpr char kMessage[] = "Mate vubec grafickou kartu?";
constexpr char kPrompt[] = "Konec libovolnou klavesou.";

std::string TempDir() {
  char name[] = "/tmp/zk-e2e-XXXXXX";
  const char* made = mkdtemp(name);
  return made ? made : "/tmp";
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

enum class Ending { AnswerKey, CtrlCDuringSplash, Terminate, Interrupt, Crash };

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
    dir_ = TempDir();
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_P(TerminalTest, RestoresTheTerminalOnEveryWayOut) {
  const EndingCase& c = GetParam();
  TmuxSession tmux("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + ShellQuote(ZK_GAME_PATH), dir_);
  ASSERT_TRUE(tmux.Started());
  // The splash appears on the text screen, drawn in the terminal.
  ASSERT_TRUE(tmux.WaitForScreenText("0000000", 10s)) << tmux.Screen();
  switch (c.ending) {
    case Ending::AnswerKey:
      ASSERT_TRUE(tmux.SendKeys({"x"}));  // hurries the splash along
      ASSERT_TRUE(tmux.WaitForScreenText(kPrompt, 10s)) << tmux.Screen();
      EXPECT_NE(tmux.Screen().find(kMessage), std::string::npos) << tmux.Screen();
      ASSERT_TRUE(tmux.SendKeys({"Enter"}));
      break;
    case Ending::CtrlCDuringSplash:
      ASSERT_TRUE(tmux.SendKeys({"C-c"}));
      break;
    case Ending::Terminate:
    case Ending::Interrupt:
    case Ending::Crash: {
      const auto pid = tmux.CommandPid("zirkovan");
      ASSERT_TRUE(pid.has_value());
      kill(*pid, c.ending == Ending::Terminate ? SIGTERM : c.ending == Ending::Interrupt ? SIGINT : SIGSEGV);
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
                      EndingCase{.ending = Ending::Crash, .exitCode = 128 + SIGSEGV, .name = "Crash"}),
    zk_test::RowNames{});

TEST(RedirectedTerminalTest, MessageGoesToStandardOutputAndEndOfInputEndsTheProgram) {
  const std::string dir = TempDir();
  ProcessOptions options;
  options.argv = {ZK_GAME_PATH};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  options.workDir = dir;
  Process game(options);  // standard input is /dev/null: ended from the start
  // The whole splash plays (no key comes), then the message, then the end.
  EXPECT_EQ(game.WaitExit(20s), 0);
  EXPECT_EQ(game.Output(), std::string("\n\r ") + kMessage + "\n\r\n\r          " + kPrompt);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace e2e
