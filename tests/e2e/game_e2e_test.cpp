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

#include "platform/render.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"

namespace e2e {
namespace {

constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{pc::WidenDac(r)} << 16 | std::uint32_t{pc::WidenDac(g)} << 8 | pc::WidenDac(b);
}
// The game's colours at full brightness.
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kGreen = Rgb(0, 42, 0);         // 2: lawn and title background
constexpr std::uint32_t kBrown = Rgb(42, 21, 0);        // 6: record panel
constexpr std::uint32_t kLightGrey = Rgb(42, 42, 42);   // 7: fence, fence message
constexpr std::uint32_t kLightGreen = Rgb(21, 63, 21);  // 10: menu highlight
constexpr std::uint32_t kYellow = Rgb(63, 63, 21);      // 14: record frame

// Fill patterns, anchored to the screen.
constexpr std::uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kInterleave[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
constexpr std::uint8_t kCrossHatch[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

std::uint32_t Patterned(const std::uint8_t* pattern, int x, int y, std::uint32_t colour) {
  return (pattern[y % 8] >> (7 - x % 8)) & 1 ? colour : kBlack;
}

// A screenshot seen in the game's 640 x 480 pixels; the window opens at a
// whole multiple of them.
class Screen {
 public:
  explicit Screen(const RgbImage& shot) : shot_(shot) {
    scale_ = shot.width / 640;
    if (scale_ < 1 || shot.width != 640 * scale_ || shot.height != 480 * scale_) scale_ = 0;
  }
  bool Valid() const { return scale_ > 0; }
  std::uint32_t At(int x, int y) const { return shot_.At(x * scale_, y * scale_); }

  // "" when the rectangle (both corners included) shows the pattern in that colour.
  std::string Shows(const std::uint8_t* pattern, std::uint32_t colour, int x1, int y1, int x2, int y2,
                    const char* what) const {
    if (!Valid()) return "window of " + std::to_string(shot_.width) + " x " + std::to_string(shot_.height);
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (At(x, y) != Patterned(pattern, x, y, colour)) {
          return std::string(what) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                 std::to_string(At(x, y));
        }
      }
    }
    return {};
  }
  int Count(std::uint32_t colour, int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
    }
    return n;
  }

 private:
  const RgbImage& shot_;
  int scale_ = 0;
};

// The title screen at full brightness with the highlight on one entry: the
// band left of the entry's text light green, the others' background green.
std::string MenuShows(const RgbImage& shot, int entry) {
  Screen s(shot);
  if (auto bad = s.Shows(kInterleave, kGreen, 0, 0, 639, 40, "title background"); !bad.empty()) return bad;
  for (int e = 0; e < 4; ++e) {
    const bool lit = e == entry;
    if (auto bad = s.Shows(kInterleave, lit ? kLightGreen : kGreen, 200, 231 + 30 * e, 249, 259 + 30 * e,
                           lit ? "highlight band" : "unlit entry");
        !bad.empty()) {
      return bad + " (entry " + std::to_string(e) + ")";
    }
  }
  return {};
}

std::string RecordScreenShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kSolid, kYellow, 155, 100, 164, 300, "yellow frame"); !bad.empty()) return bad;
  return s.Shows(kSolid, kBrown, 166, 111, 230, 140, "brown panel");
}

std::string StoryShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kInterleave, kGreen, 0, 0, 19, 479, "margin"); !bad.empty()) return bad;
  return s.Shows(kSolid, kBlack, 20, 20, 29, 459, "black panel");
}

// A game's board: the fence band around the lawn, and the lawn along the
// first pixel row and column of the cells, where no item picture reaches.
std::string GardenShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kCrossHatch, kLightGrey, 25, 35, 615, 49, "fence"); !bad.empty()) return bad;
  if (auto bad = s.Shows(kCrossHatch, kLightGrey, 25, 451, 615, 465, "fence"); !bad.empty()) return bad;
  if (auto bad = s.Shows(kInterleave, kGreen, 40, 50, 239, 50, "lawn"); !bad.empty()) return bad;
  return s.Shows(kInterleave, kGreen, 40, 50, 40, 449, "lawn");
}

// The fence message is the only light grey text across the middle of the
// lawn (the new-record box may cover part of it).
bool FenceMessageShown(const RgbImage& shot) {
  Screen s(shot);
  return s.Valid() && s.Count(kLightGrey, 100, 200, 531, 215) > 300;
}

std::optional<std::uint16_t> ReadRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() != 2) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1])
                                                                              << 8);
}

class GameWindowTest : public XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (!Ready()) return;
    char pattern[] = "/tmp/zk-game-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    game_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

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
    auto id = FindWindow(Display(), "Zirkovan");
    ASSERT_TRUE(id.has_value()) << "no window titled Zirkovan; output: " << game_->Output();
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

  std::filesystem::path dir_;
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
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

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
    [](const testing::TestParamInfo<WindowCase>& c) { return std::string(c.param.name); });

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
