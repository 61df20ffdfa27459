// The real game binary in a window of a private X server: keys typed with
// xdotool, and screenshots of the window checked at pixels whose colours are
// fixed by the game's own palette and fill patterns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_screens.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"

namespace e2e {
namespace {

class GameWindowTest : public XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (!Ready()) return;
    ASSERT_FALSE(scratch_.Path().empty());
  }
  void TearDown() override { game_.reset(); }

  const std::string& Display() const { return xvfb_->Display(); }
  bool Keys(const std::vector<std::string>& keys) { return SendKeys(Display(), keys); }
  template <typename Check>
  std::string WaitFor(Check check, Clock::duration timeout = 5s) {
    return WaitForScreenshot(Display(), window_, check, timeout);
  }
  std::string WaitForMenu(int entry, Clock::duration timeout = 5s) {
    return WaitFor([entry](const RgbImage& shot) { return MenuShows(shot, entry); }, timeout);
  }

  // Starts the game in the scratch directory, hurries the splash with a key
  // and waits for the title screen.
  void StartAtMenu(const std::vector<std::string>& arguments = {}) {
    ProcessOptions options;
    options.argv = {ZK_GAME_PATH};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.setEnv = {{"DISPLAY", Display()}};
    options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"};
    options.workDir = dir_.string();
    game_ = std::make_unique<Process>(options);
    ASSERT_TRUE(game_->Started());
    auto id = FindWindowByClass(Display(), "zirkovan");
    ASSERT_TRUE(id.has_value()) << "no window of class zirkovan; output: " << game_->Output();
    window_ = *id;
    ASSERT_TRUE(Keys({"space"}));
    // Left alone, the splash takes more than 6 s; hurried, about one.
    ASSERT_EQ(WaitForMenu(0, 5s), "") << "the title screen after a hurried splash";
  }

  // "konec": the slow fade-out, then the program ends with code 0.
  void Quit(int fromEntry) {
    for (int e = fromEntry; e != 3;) {
      e = (e + 3) % 4;
      ASSERT_TRUE(Keys({"Up"}));
      ASSERT_EQ(WaitForMenu(e), "");
    }
    ASSERT_TRUE(Keys({"Return"}));
    EXPECT_EQ(game_->WaitExit(10s), 0) << game_->Output();
  }

  zk_test::TempDir scratch_;
  std::filesystem::path dir_ = scratch_.Path();
  std::unique_ptr<Process> game_;
  WindowId window_ = 0;
};

// The window's options: the window opens at the scale asked for, or the
// largest whole one that fits the screen; full screen covers the screen
// (that takes a window manager; a screen of three times 640 x 480 keeps the
// picture at a whole scale, where the menu can be checked).
struct WindowCase {
  const char* name;
  std::vector<std::string> arguments;
  Size size;
  bool windowManager = false;
  Size screen = {1600, 1200};
};
using zk_test::PrintTo;

class WindowOptionsTest : public GameWindowTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowOptionsTest, OpenAtTheirSizeAndShowTheMenu) {
  if (!Ready()) return;
  if (GetParam().screen.width != 1600 || GetParam().screen.height != 1200) {
    xvfb_ = std::make_unique<Xvfb>(GetParam().screen.width, GetParam().screen.height);
    ASSERT_TRUE(xvfb_->Running());
  }
  std::unique_ptr<WindowManager> manager;
  if (GetParam().windowManager) {
    if (const std::string missing = WindowManager::MissingTools(); !missing.empty()) {
      GTEST_SKIP() << "needs a window manager: " << missing;
    }
    manager = std::make_unique<WindowManager>(Display());
    ASSERT_TRUE(manager->Running());
  }
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(GetParam().arguments));
  const Size want = GetParam().size;
  EXPECT_EQ(WaitFor([want](const RgbImage& shot) -> std::string {
              if (shot.width == want.width && shot.height == want.height) return {};
              return "window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
            }),
            "");
  ASSERT_NO_FATAL_FAILURE(Quit(0));
}

INSTANTIATE_TEST_SUITE_P(
    Options, WindowOptionsTest,
    testing::Values(WindowCase{"LargestScaleThatFits", {}, {1280, 960}},
                    WindowCase{"ScaleOne", {"--scale", "1"}, {640, 480}},
                    WindowCase{"ScaleOneInWindowAfterFullscreen", {"-f", "--scale=1", "-w"}, {640, 480}},
                    WindowCase{"Fullscreen", {"--fullscreen"}, {1920, 1440}, true, {1920, 1440}}),
    zk_test::RowNames{});

TEST_F(GameWindowTest, MenuMovesAndLeadsToTheRecordScreenAndTheStory) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());

  ASSERT_TRUE(Keys({"Down"}));
  EXPECT_EQ(WaitForMenu(1), "");
  ASSERT_TRUE(Keys({"Up"}));
  EXPECT_EQ(WaitForMenu(0), "");
  ASSERT_TRUE(Keys({"Up"}));
  EXPECT_EQ(WaitForMenu(3), "") << "Up on Start! wraps to konec";
  ASSERT_TRUE(Keys({"Down"}));
  EXPECT_EQ(WaitForMenu(0), "") << "Down on konec wraps to Start!";

  // One key at a time: keys typed while the menu is drawn are dropped.
  ASSERT_TRUE(Keys({"Down"}));
  ASSERT_EQ(WaitForMenu(1), "");
  ASSERT_TRUE(Keys({"Return"}));
  EXPECT_EQ(WaitFor(RecordScreenShows), "");
  ASSERT_TRUE(Keys({"space"}));
  EXPECT_EQ(WaitForMenu(0), "") << "back on Start! after the record screen";

  for (int entry : {1, 2}) {
    ASSERT_TRUE(Keys({"Down"}));
    ASSERT_EQ(WaitForMenu(entry), "");
  }
  ASSERT_TRUE(Keys({"Return"}));
  EXPECT_EQ(WaitFor(StoryShows), "");
  ASSERT_TRUE(Keys({"space"}));
  EXPECT_EQ(WaitForMenu(0), "") << "back on Start! after the story";

  Quit(0);
}

// Straight up from its start cell the caterpillar meets the fence after six
// steps, about 1.3 s, unless it meets poison on the way. Each item it eats
// scores, and a score above the record is saved; a few games make sure of a
// fence death and of a saved record whatever the gardens look like.
TEST_F(GameWindowTest, GamesEndAtTheFenceAndSaveTheRecord) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  const std::filesystem::path recordFile = dir_ / "ZIRKOVAN.REK";
  bool fenceSeen = false;
  std::uint16_t record = 0;
  for (int game = 0; game < 8 && !(fenceSeen && record > 0); ++game) {
    SCOPED_TRACE("game " + std::to_string(game + 1));
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_EQ(WaitFor(GardenShows), "") << "the garden faded in";
    // Six steps of about 0.2 s, or fewer and the poison's colour change.
    std::this_thread::sleep_for(3500ms);
    auto shot = Screenshot(Display(), window_);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(GardenShows(*shot), "") << "the game waits for a key over its garden";
    fenceSeen |= FenceMessageShown(*shot);
    if (auto saved = ReadRecord(recordFile)) {
      EXPECT_GE(*saved, record) << "a record only ever rises";
      record = *saved;
    }
    ASSERT_TRUE(Keys({"space"}));
    ASSERT_EQ(WaitForMenu(0), "") << "back on Start! after a game";
  }
  EXPECT_TRUE(fenceSeen);
  EXPECT_GT(record, 0);
  Quit(0);
  EXPECT_EQ(ReadRecord(recordFile), record) << "the record file keeps the best score";
}

}  // namespace
}  // namespace e2e
