// What a player gets from the window beyond the game itself, under a private
// X server: the machine holds still while the window has lost the focus, the
// screenshot key saves the emulated screen as the headless machine renders
// it, and gamepads give keys.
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
#include "host/input_record_file.hpp"
#include "platform/input_record.hpp"
#include "platform/render.hpp"
#include "player_fixture.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"
#include "test_screens.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"

namespace e2e {
namespace {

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

// ------------------------------------------------------------- holding still

struct AwayCase {
  const char* name;
  bool pauses;
};
// Named by its name, so the test names stay the same from build to build.
using zk_test::PrintTo;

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
  ASSERT_TRUE(pc::host::ReadInputRecord(record, run, error)) << error;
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
                         zk_test::RowNames{});

// -------------------------------------------------------------- screenshots

struct ShotCase {
  const char* name;
  const char* mode;
  void (*draw)();
  int width, height;
};
// Named by its name, so the test names stay the same from build to build.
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
                         zk_test::RowNames{});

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
                         zk_test::RowNames{});

// Up held 1.2 s at the menu, recorded under each repeat setting: off one
// key; the PC's keyboard the press and its repeats from 500 ms at 10.9 a
// second (8); the host the X server's (660 ms, then 25 a second: about 14).
struct HeldUpCase {
  const char* name;
  const char* setting;
  std::size_t fewest, most;
};
class HeldUpRecordTest : public PlayerTest, public ::testing::WithParamInterface<HeldUpCase> {};

TEST_P(HeldUpRecordTest, TheRecordHoldsTheKeysTheSettingGives) {
  const fs::path record = dir_ / "held.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu(
      {"--no-config", std::string("--key-repeat=") + GetParam().setting, "--record-input", record.string()}));
  ASSERT_EQ(RunCommand({"xdotool", "keydown", "Up", "sleep", "1.2", "keyup", "Up"}, Display()).exitCode, 0);
  std::this_thread::sleep_for(300ms);
  program_->Signal(SIGINT);
  ASSERT_EQ(program_->WaitExit(5s), 255);
  pc::InputRecord run;
  std::string error;
  ASSERT_TRUE(pc::host::ReadInputRecord(record, run, error)) << error;
  std::vector<std::uint64_t> ups;
  for (const pc::TickKey& key : run.keys) {
    if (key.key.ascii == 0 && key.key.scan == 72) ups.push_back(key.afterTick);
  }
  EXPECT_GE(ups.size(), GetParam().fewest);
  EXPECT_LE(ups.size(), GetParam().most);
  if (std::string(GetParam().setting) == "pc" && ups.size() >= 3) {
    // 500 ms is 182 ticks of 2.7456 ms, 1/10.9 s 33 or 34.
    EXPECT_NEAR(static_cast<double>(ups[1] - ups[0]), 182.1, 1.5);
    for (std::size_t i = 2; i < ups.size(); ++i)
      EXPECT_NEAR(static_cast<double>(ups[i] - ups[i - 1]), 33.4, 1.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, HeldUpRecordTest,
                         ::testing::Values(HeldUpCase{"Off", "off", 1, 1}, HeldUpCase{"Pc", "pc", 8, 10},
                                           HeldUpCase{"Host", "host", 10, 18}),
                         zk_test::RowNames{});

// The window's place and size as the X server has it ("x,y wxh").
std::string Geometry(const std::string& display, WindowId id) {
  const CommandResult r =
      RunCommand({"xdotool", "getwindowgeometry", "--shell", std::to_string(id)}, display);
  auto value = [&](const std::string& name) {
    const std::size_t at = r.output.find(name + "=");
    return at == std::string::npos
               ? std::string("?")
               : r.output.substr(at + name.size() + 1, r.output.find('\n', at) - at - name.size() - 1);
  };
  return value("X") + "," + value("Y") + " " + value("WIDTH") + "x" + value("HEIGHT");
}

class WindowStateTest : public PlayerTest {
 protected:
  fs::path StateFile() const { return dir_ / "home" / ".local" / "state" / "zirkovan" / "window"; }
  // The game started with `options`; where its window opened.
  std::string Opened(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {ZK_GAME_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    Start(argv);
    if (::testing::Test::HasFatalFailure()) return "not started";
    // Mapped and drawn: the splash's black, then its place is settled.
    std::this_thread::sleep_for(500ms);
    return Geometry(Display(), window_);
  }
  // Closes the window as a window manager does; the game ends with 255.
  void Close() {
    ASSERT_TRUE(CloseWindow(Display(), window_));
    ASSERT_EQ(program_->WaitExit(10s), 255) << program_->Output();
  }
  void Keep(const std::string& text) {
    fs::create_directories(StateFile().parent_path());
    std::ofstream(StateFile()) << text;
  }
};

// Moved and resized, the window comes back so after a restart, and full
// screen too; a state that is bad or off every screen, --forget-window, or
// a scale given, start afresh (centred, 1280 x 960 on the 1600 x 1200
// screen); a scale that does not fit is reduced with one line saying so.
TEST_F(WindowStateTest, TheWindowComesBackAsItWasLeft) {
  EXPECT_EQ(Opened(), "160,120 1280x960");
  ASSERT_TRUE(
      RunCommand({"xdotool", "windowmove", std::to_string(window_), "40", "30"}, Display()).exitCode == 0);
  ASSERT_TRUE(ResizeWindow(Display(), window_, 960, 720));
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(Geometry(Display(), window_), "40,30 960x720");
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(zk_test::ReadText(StateFile()), "zirkovan-window 1\nplace 40 30 960 720\nfullscreen no\n");

  EXPECT_EQ(Opened(), "40,30 960x720") << "as it was left";
  ASSERT_TRUE(Keys({"F11"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(zk_test::ReadText(StateFile()), "zirkovan-window 1\nplace 40 30 960 720\nfullscreen yes\n")
      << "full screen, and the place to come back to";
  EXPECT_EQ(Opened({"--window"}), "40,30 960x720") << "the mode given, the place kept";
  ASSERT_NO_FATAL_FAILURE(Close());

  struct Afresh {
    const char* why;
    std::string state;
    std::vector<std::string> options;
  };
  for (const Afresh& c :
       {Afresh{"off every screen", "zirkovan-window 1\nplace 1590 30 960 720\nfullscreen no\n", {}},
        Afresh{"larger than the screen", "zirkovan-window 1\nplace 0 0 1700 1300\nfullscreen no\n", {}},
        Afresh{"bad", "zirkovan-window 1\nplace 40 30 wide 720\nfullscreen no\n", {}},
        Afresh{"cut off", "zirkovan-window 1\nplace 40 30 960 720\nfullscreen no", {}},
        Afresh{"forgotten", "zirkovan-window 1\nplace 40 30 960 720\nfullscreen yes\n", {"--forget-window"}},
        Afresh{"a scale given", "zirkovan-window 1\nplace 40 30 960 720\nfullscreen no\n", {"--scale=2"}}}) {
    SCOPED_TRACE(c.why);
    Keep(c.state);
    EXPECT_EQ(Opened(c.options), "160,120 1280x960");
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(zk_test::ReadText(StateFile()), "zirkovan-window 1\nplace 160 120 1280 960\nfullscreen no\n");
  }
  EXPECT_EQ(Opened({"--scale", "3"}), "160,120 1280x960");
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(
      program_->Output(),
      "zirkovan: a window of scale 3 (1920 x 1440) does not fit the screen (1600 x 1200 free); it opens at "
      "scale 2 (1280 x 960)\n");
}

// Left full screen, it comes back full screen (which a window manager grants).
TEST_F(WindowStateTest, LeftFullScreenItComesBackFullScreen) {
  ASSERT_NO_FATAL_FAILURE(WithWindowManager());
  if (IsSkipped()) return;
  Keep("zirkovan-window 1\nplace 40 30 960 720\nfullscreen yes\n");
  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH}));
  EXPECT_EQ(WaitForScreenshot(Display(), window_,
                              [](const RgbImage& shot) -> std::string {
                                return shot.width == 1600 && shot.height == 1200
                                           ? ""
                                           : "window is " + std::to_string(shot.width) + " x " +
                                                 std::to_string(shot.height);
                              }),
            "");
  ASSERT_TRUE(Keys({"F11"}));
  EXPECT_EQ(WaitForScreenshot(Display(), window_,
                              [](const RgbImage& shot) -> std::string {
                                return shot.width == 960 && shot.height == 720 ? "" : "not back to 960 x 720";
                              }),
            "")
      << "out of full screen, to the place it was left at";
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(zk_test::ReadText(StateFile()).substr(0, 18), "zirkovan-window 1\n");
  EXPECT_NE(zk_test::ReadText(StateFile()).find(" 960 720\nfullscreen no\n"), std::string::npos)
      << zk_test::ReadText(StateFile());
}

// Under a window manager, which puts the frame where the window asks to
// open, the window comes back where it was, start after start, not moved
// by its frame each time.
TEST_F(WindowStateTest, UnderAWindowManagerItStaysWhereItWasLeft) {
  ASSERT_NO_FATAL_FAILURE(WithWindowManager());
  if (IsSkipped()) return;
  const std::string kept = "zirkovan-window 1\nplace 100 100 960 720\nfullscreen no\n";
  Keep(kept);
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    Opened();
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(zk_test::ReadText(StateFile()), kept);
  }
}

}  // namespace
}  // namespace e2e
