// What a player gets from the window beyond the game itself, under a private
// X server: the machine holds still while the window has lost the focus, the
// screenshot key saves the emulated screen as the headless machine renders
// it, and a game recorded in the window plays again in the headless runner
// to the same end.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_screens.hpp"
#include "platform/input_record.hpp"
#include "platform/render.hpp"
#include "support/test_files.hpp"
#include "test_screens.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A PNG as RGB pixels, or nothing.
std::optional<RgbImage> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = std::uint32_t{rgb[i * 3]} << 16 | std::uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  }
  return out;
}

// "" when the two pictures are the same pixel for pixel.
std::string Differ(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) {
    return std::to_string(a.width) + " x " + std::to_string(a.height) + " against " +
           std::to_string(b.width) + " x " + std::to_string(b.height);
  }
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) != b.At(x, y)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
      }
    }
  }
  return {};
}

RgbImage FromPicture(const pc::Picture& picture) {
  RgbImage image;
  image.width = picture.width;
  image.height = picture.height;
  for (std::uint32_t p : picture.pixels) image.pixels.push_back(p & 0xFFFFFF);
  return image;
}

// The picture the headless machine renders of a screen the probe draws and
// announces (which the text screen shows at its top left).
RgbImage HeadlessRendering(void (*draw)()) {
  pc::HeadlessMachine machine;
  pc::Picture picture;
  machine.Run([&] {
    draw();
    AnnounceReady();
    pc::RenderScreen(picture, true);
  });
  return FromPicture(picture);
}

std::vector<fs::path> PngsIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".png") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

class PlayerTest : public XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (!Ready()) return;
    ASSERT_FALSE(scratch_.Path().empty());
    // The desktop's pictures folder, as user-dirs.dirs names it.
    fs::create_directories(dir_ / "home" / ".config");
    fs::create_directories(dir_ / "game");
    std::ofstream(dir_ / "home" / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Obrazky\"\n";
    fs::create_directories(Pictures());  // a folder user-dirs.dirs names is used only where it exists
  }
  void TearDown() override {
    program_.reset();
    wm_.reset();
  }

  const std::string& Display() const { return xvfb_->Display(); }
  fs::path Pictures() const { return dir_ / "home" / "Obrazky"; }
  bool Keys(const std::vector<std::string>& keys) { return SendKeys(Display(), keys); }

  void WithWindowManager() {
    // xlogo is the other window that takes the focus away.
    if (const std::string missing = MissingPrograms({"openbox", "xlogo"}); !missing.empty()) {
      GTEST_SKIP() << "needs a window manager and another window: " << missing
                   << " (apt-get install openbox x11-apps)";
    }
    wm_ = std::make_unique<WindowManager>(Display());
    ASSERT_TRUE(wm_->Running());
  }

  // Starts a program in the game folder and finds its window by its class.
  void Start(std::vector<std::string> argv, const std::string& probeKeyRepeat = "") {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.setEnv = {{"DISPLAY", Display()}, {"HOME", (dir_ / "home").string()}};
    if (!probeKeyRepeat.empty()) options.setEnv.emplace_back("ZK_TEST_KEY_REPEAT", probeKeyRepeat);
    options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "XDG_CONFIG_HOME",
                        "XDG_PICTURES_DIR"};
    options.workDir = (dir_ / "game").string();
    options.captureStderr = true;
    program_ = std::make_unique<Process>(options);
    ASSERT_TRUE(program_->Started());
    auto id = FindWindowByClass(Display(), "zirkovan");
    ASSERT_TRUE(id.has_value()) << "no window of class zirkovan; output: " << program_->Output();
    window_ = *id;
  }

  std::string Title() { return WindowTitle(Display(), window_).value_or("?"); }
  bool WaitForTitle(const std::string& title, Clock::duration timeout = 5s) {
    const auto until = Clock::now() + timeout;
    do {
      if (Title() == title) return true;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < until);
    return false;
  }
  std::optional<RgbImage> Shot() { return Screenshot(Display(), window_); }

  // Starts the game, hurries its splash and waits for the title screen.
  void StartGameAtMenu(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {ZK_GAME_PATH};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_NO_FATAL_FAILURE(Start(argv));
    ASSERT_TRUE(Keys({"space"}));
    ASSERT_EQ(WaitForScreenshot(
                  Display(), window_, [](const RgbImage& shot) { return MenuShows(shot, 0); }, 5s),
              "");
  }

  // Presses the screenshot key and waits for the new picture file.
  std::optional<fs::path> TakeScreenshot(const std::string& key = "F12") {
    const std::size_t before = PngsIn(Pictures()).size();
    if (!Keys({key})) return std::nullopt;
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until) {
      const auto now = PngsIn(Pictures());
      if (now.size() > before && Title().starts_with("Zirkovan - snimek")) return now.back();
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  zk_test::TempDir scratch_;
  fs::path dir_ = scratch_.Path();
  std::unique_ptr<WindowManager> wm_;
  std::unique_ptr<Process> program_;
  WindowId window_ = 0;
};

// ------------------------------------------------------------- holding still

struct AwayCase {
  const char* name;
  bool pauses;
};
// Named by its name, so the test names stay the same from build to build.
void PrintTo(const AwayCase& c, std::ostream* os) {
  *os << c.name;
}

// The title while the machine holds, away or back but waiting for a key.
const std::string kHeld = "Zirkovan - zastaveno - stisknete klavesu / paused - press a key";

class AwayTest : public PlayerTest, public ::testing::WithParamInterface<AwayCase> {};

// The caterpillar crawls on from its start cell by itself and meets the
// fence within two seconds, so a game that runs on while the window is away
// changes its picture, and one that holds does not.
TEST_P(AwayTest, AGameHoldsWhileAnotherWindowHasTheFocusUnlessToldNotTo) {
  ASSERT_NO_FATAL_FAILURE(WithWindowManager());
  if (IsSkipped()) return;
  const bool pauses = GetParam().pauses;
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu(pauses ? std::vector<std::string>{}
                                                 : std::vector<std::string>{"--no-pause-when-inactive"}));
  ASSERT_EQ(Title(), "Zirkovan");
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_EQ(WaitForScreenshot(Display(), window_, GardenShows), "") << "the garden faded in";

  // Another window takes the focus.
  ProcessOptions other;
  other.argv = {FindProgram("xlogo").value_or("xlogo")};
  other.setEnv = {{"DISPLAY", Display()}};
  auto away = std::make_unique<Process>(other);
  ASSERT_TRUE(FindWindow(Display(), "xlogo").has_value());
  if (pauses) {
    ASSERT_TRUE(WaitForTitle(kHeld)) << Title();
  } else {
    std::this_thread::sleep_for(300ms);
  }
  auto before = Shot();
  ASSERT_TRUE(before.has_value());
  std::this_thread::sleep_for(3s);
  auto after = Shot();
  ASSERT_TRUE(after.has_value());
  if (pauses) {
    EXPECT_EQ(Title(), kHeld);
    EXPECT_EQ(Differ(*before, *after), "") << "the caterpillar and the score stood still";
  } else {
    EXPECT_EQ(Title(), "Zirkovan");
    EXPECT_NE(Differ(*before, *after), "") << "the game went on";
  }

  // Back to the game: it still holds until a key, then goes on from where
  // it stood.
  away.reset();
  ASSERT_EQ(RunCommand({"xdotool", "windowactivate", "--sync", std::to_string(window_)}, Display()).exitCode,
            0);
  if (pauses) {
    std::this_thread::sleep_for(1500ms);
    auto back = Shot();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(Title(), kHeld) << "back, the window waits for a key";
    EXPECT_EQ(Differ(*before, *back), "") << "the game stood still after the return";
    ASSERT_TRUE(Keys({"x"}));
  }
  EXPECT_TRUE(WaitForTitle("Zirkovan")) << Title();
  if (pauses) {
    const std::string moved = WaitForScreenshot(
        Display(), window_,
        [&](const RgbImage& shot) { return Differ(*before, shot).empty() ? "still" : ""; }, 3s);
    EXPECT_EQ(moved, "") << "the game goes on after the return";
    EXPECT_EQ(Title(), "Zirkovan");
  }
}

// Minimised for 3 s between two keys, the machine's clock stood still: the
// record of the run counts ticks for only the moments around the hold. The
// key that ends the hold after the return is not the program's: the record
// leaves it out.
TEST_F(PlayerTest, MinimisedTheClockStandsStill) {
  ASSERT_NO_FATAL_FAILURE(WithWindowManager());
  if (IsSkipped()) return;
  const fs::path record = dir_ / "minimised.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--record-input", record.string()}));
  const std::string id = std::to_string(window_);
  ASSERT_TRUE(Keys({"x"}));
  const auto first = Clock::now();
  ASSERT_EQ(RunCommand({"xdotool", "windowminimize", "--sync", id}, Display()).exitCode, 0);
  ASSERT_TRUE(WaitForTitle(kHeld)) << Title();
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(RunCommand({"xdotool", "windowactivate", "--sync", id}, Display()).exitCode, 0);
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(Title(), kHeld) << "back, it waits for a key";
  ASSERT_TRUE(Keys({"x"}));
  ASSERT_TRUE(WaitForTitle("Zirkovan")) << Title();
  ASSERT_TRUE(Keys({"x"}));
  const auto elapsed = Clock::now() - first;
  // An interrupt ends the run while it holds still too, at a tick like any close.
  ASSERT_EQ(RunCommand({"xdotool", "windowminimize", "--sync", id}, Display()).exitCode, 0);
  ASSERT_TRUE(WaitForTitle(kHeld)) << Title();
  program_->Signal(SIGINT);
  ASSERT_EQ(program_->WaitExit(3s), 255);

  pc::InputRecord run;
  std::string error;
  ASSERT_TRUE(pc::ReadInputRecord(record, run, error)) << error;
  std::vector<std::uint64_t> ticks;
  for (const pc::TickKey& key : run.keys) {
    if (key.key.ascii == 'x') ticks.push_back(key.afterTick);
  }
  ASSERT_EQ(ticks.size(), 2u);
  ASSERT_TRUE(run.closedAfterTick.has_value());
  const double tickSeconds = 3276.0 / pc::kPitInputHz;
  const double between = static_cast<double>(ticks[1] - ticks[0]) * tickSeconds;
  // Without the hold the machine would count the 3 s as well.
  ASSERT_GT(elapsed, 3s);
  EXPECT_LT(between, 1.0) << "the machine's time between the keys, "
                          << std::chrono::duration<double>(elapsed).count() << " s apart";
}

INSTANTIATE_TEST_SUITE_P(Focus, AwayTest,
                         ::testing::Values(AwayCase{"Holds", true}, AwayCase{"NoPauseWhenInactive", false}),
                         [](const ::testing::TestParamInfo<AwayCase>& c) {
                           return std::string(c.param.name);
                         });

// -------------------------------------------------------------- screenshots

struct ShotCase {
  const char* name;
  const char* mode;
  void (*draw)();
  int width, height;
};
// Named by its name, so the test names stay the same from build to build.
void PrintTo(const ShotCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenshotKeyTest : public PlayerTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ScreenshotKeyTest, SavesTheEmulatedScreenAsTheHeadlessMachineRendersIt) {
  ASSERT_NO_FATAL_FAILURE(Start({ZK_PROBE_PATH, GetParam().mode}));
  ASSERT_TRUE(program_->WaitForOutput("ready", 10s)) << program_->Output();
  const auto path = TakeScreenshot();
  ASSERT_TRUE(path.has_value()) << "no picture in " << Pictures() << "; title " << Title();
  EXPECT_TRUE(path->filename().string().starts_with("zirkovan-")) << *path;
  EXPECT_NE(Title().find(path->string()), std::string::npos) << "the title says where it went: " << Title();
  const auto png = ReadPng(*path);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, GetParam().width);
  EXPECT_EQ(png->height, GetParam().height);
  EXPECT_EQ(Differ(*png, HeadlessRendering(GetParam().draw)), "");
  // The title goes back after two seconds.
  const auto shown = Clock::now();
  EXPECT_TRUE(WaitForTitle("Zirkovan", 4s));
  EXPECT_GT(Clock::now() - shown, 1500ms);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenshotKeyTest,
                         ::testing::Values(ShotCase{"Graphics", "screen", DrawGraphicsTestScreen, 640, 480},
                                           ShotCase{"Text", "text", DrawTextTestScreen, 640, 400}),
                         [](const ::testing::TestParamInfo<ShotCase>& c) {
                           return std::string(c.param.name);
                         });

TEST_F(PlayerTest, TheScreenshotKeyNeverReachesTheProgramAndNeverOverwrites) {
  ASSERT_NO_FATAL_FAILURE(Start({ZK_PROBE_PATH, "keys"}));
  ASSERT_TRUE(program_->WaitForOutput("ready\n", 10s)) << program_->Output();
  ASSERT_TRUE(TakeScreenshot("F12").has_value());
  ASSERT_TRUE(TakeScreenshot("Print").has_value());
  ASSERT_TRUE(Keys({"a", "q"}));
  ASSERT_EQ(program_->WaitExit(10s), 0) << program_->Output();
  EXPECT_EQ(program_->Output(), "ready\n97\n113\n") << "only the keys after the screenshots reached it";
  // Two pictures, the second beside the first (with -2 when in the same second).
  EXPECT_EQ(PngsIn(Pictures()).size(), 2u);
}

// -------------------------------------------------------------- gamepads

// Codes the probe printed, one a line, after its "ready".
std::vector<int> CodesRead(const std::string& output) {
  std::vector<int> codes;
  std::istringstream lines(output.substr(output.find("ready\n") + 6));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) codes.push_back(std::stoi(line));
  }
  return codes;
}

// A controller plugged in while the window runs: A gives Enter, the D-pad
// held gives Left and (with the host's repeat) its repeats at the X server's
// key repeat, a wobble of the stick nothing and its push one Right, Y gives
// P and Back Esc. Without repeats the D-pad held is one Left.
struct PadCase {
  const char* name;
  const char* keyRepeat;
  std::size_t fewestLefts, mostLefts;
};

void PrintTo(const PadCase& c, std::ostream* os) {
  *os << c.name;
}

class PadTest : public PlayerTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PadTest, AVirtualControllerPluggedInGivesKeys) {
  ASSERT_NO_FATAL_FAILURE(Start({ZK_PROBE_PATH, "pad"}, GetParam().keyRepeat));
  ASSERT_TRUE(program_->WaitForOutput("pad plugged in", 10s)) << program_->Output();
  ASSERT_EQ(program_->WaitExit(20s), 0) << program_->Output();
  const std::vector<int> codes = CodesRead(program_->Output());
  ASSERT_GE(codes.size(), 3u) << program_->Output();
  EXPECT_EQ(codes.front(), 13);
  std::size_t at = 1, lefts = 0;
  while (at + 1 < codes.size() && codes[at] == 0 && codes[at + 1] == 75) {
    ++lefts;
    at += 2;
  }
  // Held 1.2 s: the first key, then after the delay (660 ms on this X
  // server) one every 40 ms: about 14, never a flood; the PC's keyboard
  // 500 ms, then 10.9 a second: 8.
  EXPECT_GE(lefts, GetParam().fewestLefts);
  EXPECT_LE(lefts, GetParam().mostLefts);
  const std::vector<int> rest(codes.begin() + static_cast<std::ptrdiff_t>(at), codes.end());
  EXPECT_EQ(rest, (std::vector<int>{0, 77, 112, 27})) << program_->Output();
}

INSTANTIATE_TEST_SUITE_P(KeyRepeat, PadTest,
                         ::testing::Values(PadCase{"Off", "off", 1, 1}, PadCase{"Pc", "pc", 7, 10},
                                           PadCase{"Host", "host", 5, 20}),
                         [](const ::testing::TestParamInfo<PadCase>& c) {
                           return std::string(c.param.name);
                         });

// ------------------------------------------------------------------ replays

// A game played in the window by xdotool and recorded, then the menu moved,
// and the run ended by closing the window; the headless runner plays the
// record to the same end: the same final screen (the window's own screenshot
// of it). Where the keys come between the screens' drawing and their
// dropping of keys typed ahead decides the end, so the record has to place
// them exactly. Neither replay touches the record file of its folder.
TEST_F(PlayerTest, AGameRecordedInTheWindowReplaysToTheSameEndHeadlessAndInTheWindow) {
  // A record to beat, so the game's end also tells whether the score beat it.
  std::ofstream(dir_ / "game" / "ZIRKOVAN.REK", std::ios::binary).write("\x01\x00", 2);
  const fs::path record = dir_ / "game.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--record-input", record.string()}));
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_EQ(WaitForScreenshot(Display(), window_, GardenShows), "") << "the garden faded in";
  // A few turns while it crawls, then let it run into the fence (14 cells
  // at most, under 3 s).
  for (const char* key : {"Left", "Up", "Right", "Up", "Left"}) {
    ASSERT_TRUE(Keys({key}));
    std::this_thread::sleep_for(450ms);
  }
  std::this_thread::sleep_for(4s);
  // Back to the menu (unless a turn already took it there after an early
  // death), and down it while it fades in.
  ASSERT_TRUE(Keys({"space"}));
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(Keys({"Down"}));
  }
  std::this_thread::sleep_for(1500ms);
  const auto windowEnd = TakeScreenshot();
  ASSERT_TRUE(windowEnd.has_value());
  ASSERT_TRUE(CloseWindow(Display(), window_));
  ASSERT_EQ(program_->WaitExit(10s), 255) << program_->Output();

  const std::string text = zk_test::ReadText(record);
  ASSERT_TRUE(text.starts_with("zirkovan-input 1\n")) << text;
  EXPECT_NE(text.find("record 0100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nclose "), std::string::npos) << text;

  // The headless runner in a folder of its own, whose record file it sets up itself.
  fs::create_directories(dir_ / "replay");
  const fs::path headlessEnd = dir_ / "replay-end.png";
  const CommandResult replay = RunCommand({ZK_RUNNER_PATH, "--dir", (dir_ / "replay").string(), "--script",
                                           record.string(), "--shot", "end:" + headlessEnd.string()},
                                          "", 60s);
  EXPECT_EQ(replay.exitCode, 255) << replay.output;
  const auto a = ReadPng(*windowEnd), b = ReadPng(headlessEnd);
  ASSERT_TRUE(a.has_value() && b.has_value());
  int lit = -1;
  for (int entry = 0; entry < 4; ++entry) {
    if (MenuShows(*a, entry).empty()) lit = entry;
  }
  EXPECT_GE(lit, 0) << "the run ended on the menu";
  EXPECT_EQ(Differ(*a, *b), "") << "the final screens, window " << *windowEnd << " and headless "
                                << headlessEnd;
  EXPECT_FALSE(fs::exists(dir_ / "replay" / "ZIRKOVAN.REK")) << "the replay made no record file";

  // And in the window again: the keyboard left alone, the run ends where the
  // record was closed, and the folder's record file stays as it is.
  std::ofstream(dir_ / "game" / "ZIRKOVAN.REK", std::ios::binary).write("\x07\x07", 2);
  const auto replayStart = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH, "--replay", record.string()}));
  ASSERT_TRUE(Keys({"Escape", "Return"}));
  ASSERT_EQ(program_->WaitExit(60s), 255) << program_->Output();
  EXPECT_GT(Clock::now() - replayStart, 5s) << "it played the run at its pace";
  EXPECT_EQ(zk_test::ReadText(dir_ / "game" / "ZIRKOVAN.REK"), std::string("\x07\x07", 2));
}

}  // namespace
}  // namespace e2e
