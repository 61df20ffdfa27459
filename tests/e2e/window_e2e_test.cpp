// The window front end under a private X server: the probe program (and the
// game) in the real window, seen through screenshots, typed at with xdotool.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "frontends/headless/headless.hpp"
#include "platform/platform.hpp"
#include "platform/render.hpp"
#include "png/png_writer.hpp"
#include "support/case_names.hpp"
#include "support/scaled_picture.hpp"
#include "support/test_files.hpp"
#include "test_screens.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"
#ifdef ZK_HAVE_SDL
#include "frontends/window/sdl_layout.hpp"
#include "frontends/window/sdl_scaler.hpp"
#endif

namespace e2e {
namespace {

pc::Picture HeadlessPicture(void (*draw)()) {
  pc::Picture picture;
  pc::HeadlessMachine machine;
  machine.Run([&] {
    draw();
    pc::RenderScreen(picture, false);
  });
  return picture;
}

class WindowTest : public XvfbTest {
 protected:
  // Starts the probe in the given mode and waits for its window and its
  // first report.
  void StartProbe(const std::vector<std::string>& args, const std::string& renderDriver = "",
                  const std::string& keyRepeat = "") {
    ProcessOptions options;
    options.argv = {ZK_PROBE_PATH};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.setEnv = {{"DISPLAY", xvfb_->Display()}};
    if (!keyRepeat.empty()) options.setEnv.emplace_back("ZK_TEST_KEY_REPEAT", keyRepeat);
    options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"};
    if (!renderDriver.empty()) options.setEnv.emplace_back("SDL_RENDER_DRIVER", renderDriver);
    probe_ = std::make_unique<Process>(options);
    ASSERT_TRUE(probe_->WaitForOutput("ready\n", 10s)) << "probe output: " << probe_->Output();
    auto id = FindWindowByClass(xvfb_->Display(), "zirkovan");
    ASSERT_TRUE(id.has_value()) << "no window of class zirkovan";
    window_ = *id;
  }

  std::unique_ptr<Process> probe_;
  WindowId window_ = 0;
};

struct WholeScaleCase {
  int windowWidth, windowHeight;  // 0: as the window opened
  int scale, left, top;
};

TEST_F(WindowTest, GraphicsScreenIsTheHeadlessPictureAtWholeScales) {
  const pc::Picture expected = HeadlessPicture(DrawGraphicsTestScreen);
  ASSERT_EQ(expected.width, 640);
  StartProbe({"screen"});
  // The 1600 x 1200 desktop fits 2 x 640 x 480 with room to spare, not 3 x.
  const WholeScaleCase cases[] = {
      {0, 0, 2, 0, 0},          // as opened: 1280 x 960
      {640, 480, 1, 0, 0},      // the smallest whole scale
      {1300, 1000, 2, 10, 20},  // a little larger than 2 x: letterboxed, still crisp
      {1400, 980, 2, 60, 10},   // wider than 4:3: black on all sides
  };
  for (const WholeScaleCase& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowWidth) + " x " + std::to_string(c.windowHeight));
    if (c.windowWidth != 0) {
      ASSERT_TRUE(ResizeWindow(xvfb_->Display(), window_, c.windowWidth, c.windowHeight));
    }
    const int width = c.windowWidth != 0 ? c.windowWidth : 1280;
    const int height = c.windowHeight != 0 ? c.windowHeight : 960;
    EXPECT_EQ(WaitForScreenshot(xvfb_->Display(), window_,
                                [&](const RgbImage& shot) -> std::string {
                                  if (shot.width != width || shot.height != height) {
                                    return "window is " + std::to_string(shot.width) + " x " +
                                           std::to_string(shot.height);
                                  }
                                  return CompareAtWholeScale(shot, expected, c.scale, c.left, c.top);
                                }),
              "");
  }
}

TEST_F(WindowTest, UnevenScaleFillsTheWindowAndKeepsFlatAreasExact) {
  const pc::Picture expected = HeadlessPicture(DrawGraphicsTestScreen);
  StartProbe({"screen"});
  ASSERT_TRUE(ResizeWindow(xvfb_->Display(), window_, 1000, 750));  // 1.5625 x
  const double scale = 1000.0 / 640;
  EXPECT_EQ(WaitForScreenshot(xvfb_->Display(), window_,
                              [&](const RgbImage& shot) -> std::string {
                                if (shot.width != 1000 || shot.height != 750)
                                  return "window has the wrong size";
                                // Inside every broad band, away from its edges, the colour is exact: no blur.
                                for (int band = 0; band < 16; ++band) {
                                  const int from = static_cast<int>((band * 40 + 2) * scale) + 1;
                                  const int to = static_cast<int>((band * 40 + 38) * scale) - 1;
                                  const std::uint32_t want =
                                      expected.pixels[static_cast<std::size_t>(100) * 640 + band * 40 + 20];
                                  for (int y = 8; y < 370; y += 9) {
                                    for (int x = from; x <= to; ++x) {
                                      if (shot.At(x, y) != want) {
                                        return "band " + std::to_string(band) + " differs at (" +
                                               std::to_string(x) + ", " + std::to_string(y) + ")";
                                      }
                                    }
                                  }
                                }
                                // The picture reaches the window's edges: the frame's colour is there.
                                const std::uint32_t frame = expected.pixels[0];
                                if (shot.At(0, 400) != frame || shot.At(999, 400) != frame ||
                                    shot.At(500, 0) != frame || shot.At(500, 749) != frame) {
                                  return "the picture does not fill the window";
                                }
                                return {};
                              }),
            "");
}

// Where a GPU exists the picture goes through SDL's renderer instead of the
// CPU scaler; under Xvfb OpenGL runs on the CPU, but it is the same path.
TEST_F(WindowTest, TheRendererPathShowsTheSamePicture) {
  const pc::Picture expected = HeadlessPicture(DrawGraphicsTestScreen);
  StartProbe({"screen"}, "opengl");
  EXPECT_EQ(
      WaitForScreenshot(xvfb_->Display(), window_,
                        [&](const RgbImage& shot) { return CompareAtWholeScale(shot, expected, 2, 0, 0); }),
      "");
  ASSERT_TRUE(ResizeWindow(xvfb_->Display(), window_, 1300, 1000));
  EXPECT_EQ(
      WaitForScreenshot(xvfb_->Display(), window_,
                        [&](const RgbImage& shot) { return CompareAtWholeScale(shot, expected, 2, 10, 20); }),
      "");
}

#ifdef ZK_HAVE_SDL
// A game step changes a few cells, and the window draws only those again;
// what it shows must still be every pixel of the whole picture drawn anew,
// at a whole scale, at an uneven one (whose pixels blend two picture pixels)
// and smaller than the picture. So on an X server without shared memory,
// where the window's pixels are SDL's.
class SmallChangesTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SmallChangesTest, ShowAsTheWholeChangedPictureDrawnAnew) {
  if (!GetParam()) {
    xvfb_ = std::make_unique<Xvfb>(1600, 1200, std::vector<std::string>{"-extension", "MIT-SHM"});
    ASSERT_TRUE(xvfb_->Running()) << "Xvfb without MIT-SHM did not start";
  }
  StartProbe({"changes"});
  pc::sdl::PictureScaler scaler;
  auto drawnAnew = [&](int steps, int width, int height) {
    pc::IndexedPicture picture;
    pc::HeadlessMachine machine;
    machine.Run([&] {
      DrawGraphicsTestScreen();
      for (int step = 1; step <= steps; ++step) ChangeGraphicsTestScreen(step);
      // The video memory as it stands, in the colours it shows now.
      picture.width = pc::kScreenWidth;
      picture.height = pc::kScreenHeight;
      const std::uint8_t* video = pc::VideoMemory();
      picture.indices.assign(video, video + std::size_t{pc::kScreenWidth} * pc::kScreenHeight);
      for (std::uint8_t& n : picture.indices) n &= 15;
      picture.colours = pc::ScreenColours();
    });
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * height);
    scaler.Draw(picture, pc::sdl::ComputeLayout(width, height, picture.width, picture.height), window.data(),
                width, height, width);
    return window;
  };
  auto shows = [&](const std::vector<std::uint32_t>& want, int width, int height) {
    return WaitForScreenshot(xvfb_->Display(), window_, [&](const RgbImage& shot) -> std::string {
      if (shot.width != width || shot.height != height) {
        return "window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
      }
      for (std::size_t i = 0; i < want.size(); ++i) {
        if (shot.pixels[i] != want[i]) {
          return "window pixel (" + std::to_string(i % width) + ", " + std::to_string(i / width) + ") is " +
                 std::to_string(shot.pixels[i]) + ", drawn anew " + std::to_string(want[i]);
        }
      }
      return {};
    });
  };
  struct Size {
    int width, height;
  };
  int steps = 0;
  for (const Size size : {Size{1280, 960}, Size{1000, 750}, Size{600, 450}}) {
    SCOPED_TRACE("window " + std::to_string(size.width) + " x " + std::to_string(size.height));
    if (steps > 0) {
      ASSERT_TRUE(ResizeWindow(xvfb_->Display(), window_, size.width, size.height));
    }
    ASSERT_EQ(shows(drawnAnew(steps, size.width, size.height), size.width, size.height), "");
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(SendKeys(xvfb_->Display(), {"space"}));
      ++steps;
      ASSERT_TRUE(probe_->WaitForOutput("changed " + std::to_string(steps) + "\n", 5s)) << probe_->Output();
      EXPECT_EQ(shows(drawnAnew(steps, size.width, size.height), size.width, size.height), "")
          << "after step " << steps;
    }
  }
  ASSERT_TRUE(SendKeys(xvfb_->Display(), {"q"}));
  EXPECT_EQ(probe_->WaitExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, SmallChangesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "SharedMemory" : "NoSharedMemory";
                         });
#endif

TEST_F(WindowTest, TextScreenIsStretchedToFourThirdsWithoutBlurWithinRows) {
  const pc::Picture expected = HeadlessPicture([] {
    DrawTextTestScreen();
    AnnounceReady();
  });
  ASSERT_EQ(expected.height, 400);
  StartProbe({"text"});
  // 400 rows shown as 960: each picture row covers 2.4 window rows. A window
  // row whose picture row has the same colour above and below shows it exactly.
  EXPECT_EQ(WaitForScreenshot(xvfb_->Display(), window_,
                              [&](const RgbImage& shot) -> std::string {
                                if (shot.width != 1280 || shot.height != 960)
                                  return "window has the wrong size";
                                auto at = [&](int x, int y) {
                                  return expected.pixels[static_cast<std::size_t>(y) * 640 + x];
                                };
                                int checked = 0;
                                for (int y = 1; y < 399; ++y) {
                                  const int row = static_cast<int>((y + 0.5) * 2.4);
                                  for (int x = 0; x < 640; ++x) {
                                    if (at(x, y - 1) != at(x, y) || at(x, y + 1) != at(x, y)) continue;
                                    ++checked;
                                    for (int dx = 0; dx < 2; ++dx) {
                                      if (shot.At(2 * x + dx, row) != at(x, y)) {
                                        std::ostringstream why;
                                        why << "picture pixel (" << x << ", " << y << ") " << at(x, y)
                                            << " differs at window (" << 2 * x + dx << ", " << row << "):";
                                        for (int r = row - 3; r <= row + 3; ++r)
                                          why << ' ' << shot.At(2 * x + dx, r);
                                        return why.str();
                                      }
                                    }
                                  }
                                }
                                return checked > 100000 ? "" : "too few pixels to compare";
                              }),
            "");
}

TEST_F(WindowTest, KeysArriveAsDosCodes) {
  StartProbe({"keys"});
  struct KeyCase {
    const char* name;
    std::vector<int> codes;
  };
  const KeyCase keys[] = {
      {"Return", {13}},     {"KP_Enter", {13}},    {"Escape", {27}},   {"BackSpace", {8}},
      {"Tab", {9}},         {"space", {32}},       {"p", {112}},       {"shift+p", {80}},
      {"a", {97}},          {"N", {78}},           {"Up", {0, 72}},    {"Down", {0, 80}},
      {"Left", {0, 75}},    {"Right", {0, 77}},    {"KP_Up", {0, 72}}, {"KP_Down", {0, 80}},
      {"KP_Left", {0, 75}}, {"KP_Right", {0, 77}}, {"F1", {0, 59}},    {"Home", {0, 71}},
      {"Delete", {0, 83}},  {"ctrl+c", {3}},       {"p", {112}},       {"q", {113}},
  };
  std::vector<std::string> names;
  std::string expected = "ready\n";
  for (const KeyCase& k : keys) {
    names.emplace_back(k.name);
    for (int code : k.codes) expected += std::to_string(code) + "\n";
  }
  ASSERT_TRUE(SendKeys(xvfb_->Display(), names));
  ASSERT_EQ(probe_->WaitExit(10s), 0);
  EXPECT_EQ(probe_->Output(), expected);
}

TEST_F(WindowTest, CharactersFollowTheKeyboardLayout) {
  if (!FindProgram("setxkbmap")) GTEST_SKIP() << "needs setxkbmap (apt-get install x11-xkb-utils)";
  // Czech QWERTZ: Z and Y trade places; P stays P.
  ASSERT_EQ(RunCommand({"setxkbmap", "-display", xvfb_->Display(), "cz"}).exitCode, 0);
  StartProbe({"keys"});
  ASSERT_TRUE(SendKeys(xvfb_->Display(), {"p", "z", "y", "shift+p", "q"}));
  ASSERT_EQ(probe_->WaitExit(10s), 0);
  EXPECT_EQ(probe_->Output(), "ready\n112\n122\n121\n80\n113\n");
}

// A key held for 1.5 s under each repeat setting: off types it once, the
// PC's keyboard 1 + 11 times (500 ms, then 10.9 a second), the host as the X
// server repeats (660 ms, then 25 a second by default: about 21 times).
struct HeldKeyCase {
  const char* name;
  const char* setting;
  int fewest, most;
};

using zk_test::PrintTo;

class HeldKeyTest : public WindowTest, public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldKeyTest, RepeatsAsTheKeyboardSettingSays) {
  StartProbe({"keys"}, "", GetParam().setting);
  ASSERT_EQ(
      RunCommand({"xdotool", "keydown", "p", "sleep", "1.5", "keyup", "p", "key", "q"}, xvfb_->Display())
          .exitCode,
      0);
  ASSERT_EQ(probe_->WaitExit(10s), 0);
  const std::string& out = probe_->Output();
  int keys = 0;
  for (std::size_t at = out.find("112\n"); at != std::string::npos; at = out.find("112\n", at + 1)) ++keys;
  EXPECT_GE(keys, GetParam().fewest) << out;
  EXPECT_LE(keys, GetParam().most) << out;
}

INSTANTIATE_TEST_SUITE_P(Settings, HeldKeyTest,
                         ::testing::Values(HeldKeyCase{"Off", "off", 1, 1}, HeldKeyCase{"Pc", "pc", 11, 13},
                                           HeldKeyCase{"Host", "host", 14, 40}),
                         [](const auto& row) { return std::string(row.param.name); });

// The break key, a closed window and the stop signals all end the program
// through its exit chain with code 255.
class BreakTest : public WindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void TakeWayOut(const std::string& way) {
    if (way == "CtrlC") {
      ASSERT_TRUE(SendKeys(xvfb_->Display(), {"ctrl+c"}));
    } else if (way == "CtrlBreak") {
      ASSERT_TRUE(SendKeys(xvfb_->Display(), {"ctrl+Pause"}));
    } else if (way == "CloseWindow") {
      ASSERT_TRUE(CloseWindow(xvfb_->Display(), window_));
    } else {
      probe_->Signal(way == "Interrupt" ? SIGINT : way == "Hangup" ? SIGHUP : SIGTERM);
    }
  }
};

TEST_P(BreakTest, EndsWith255AfterTheExitProcedures) {
  StartProbe({"break"});
  TakeWayOut(GetParam());
  EXPECT_EQ(probe_->WaitExit(10s), 255);
  EXPECT_EQ(probe_->Output(), "ready\nexit procedure ran\n");
}

INSTANTIATE_TEST_SUITE_P(WaysOut, BreakTest,
                         ::testing::Values("CtrlC", "CtrlBreak", "CloseWindow", "Interrupt", "Terminate",
                                           "Hangup"),
                         [](const auto& row) { return row.param; });

// A program stuck outside the platform cannot run its exit procedures; a
// closed window or a stop signal still ends the process, with 255, within
// the window's deadline (1.5 s; 10 s is the margin against a hang).
class StuckTest : public BreakTest {};

TEST_P(StuckTest, EndsWith255AllTheSame) {
  StartProbe({"stall"});
  const auto asked = Clock::now();
  TakeWayOut(GetParam());
  EXPECT_EQ(probe_->WaitExit(10s), 255);
  EXPECT_EQ(probe_->Output(), "ready\n");
  const std::chrono::duration<double> took = Clock::now() - asked;
  RecordProperty("seconds_to_end", std::to_string(took.count()));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, StuckTest,
                         ::testing::Values("CloseWindow", "Interrupt", "Terminate", "Hangup"),
                         [](const auto& row) { return row.param; });

TEST_F(WindowTest, FullscreenTogglesOnF11AndAltEnter) {
  // Fullscreen is the window manager's to grant.
  if (const std::string missing = WindowManager::MissingTools(); !missing.empty()) {
    GTEST_SKIP() << "the fullscreen test needs a window manager: " << missing << " (apt-get install openbox)";
  }
  WindowManager manager(xvfb_->Display());
  ASSERT_TRUE(manager.Running());
  const pc::Picture expected = HeadlessPicture(DrawGraphicsTestScreen);
  StartProbe({"screen"});
  for (const char* key : {"F11", "alt+Return"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(SendKeys(xvfb_->Display(), {key}));
    // The whole 1600 x 1200 desktop: 2.5 x does not fit whole, the picture fills it.
    EXPECT_EQ(WaitForScreenshot(xvfb_->Display(), window_,
                                [&](const RgbImage& shot) -> std::string {
                                  if (shot.width != 1600 || shot.height != 1200) {
                                    return "window is " + std::to_string(shot.width) + " x " +
                                           std::to_string(shot.height);
                                  }
                                  return {};
                                }),
              "");
    ASSERT_TRUE(SendKeys(xvfb_->Display(), {key}));
    EXPECT_EQ(
        WaitForScreenshot(xvfb_->Display(), window_,
                          [&](const RgbImage& shot) { return CompareAtWholeScale(shot, expected, 2, 0, 0); }),
        "");
  }
  // The keys of the window are not the program's.
  ASSERT_TRUE(SendKeys(xvfb_->Display(), {"x"}));
  EXPECT_EQ(probe_->WaitExit(10s), 0);
  EXPECT_EQ(probe_->Output(), "ready\ndone\n");
}

#ifdef ZK_HAVE_SDL
// Full screen on a 1920 x 1080 desktop, by pixels: integer shows 1280 x 960
// centred, each source pixel a 2 x 2 square of its palette colour; sharp
// fills 1440 x 1080 where every colour is a mix of the at most 2 x 2 source
// pixels under it; smooth blends more widely. With ZK_TEST_SHOT_DIR set the
// screenshots are kept there as PNG files.
struct ScalingCase {
  const char* name;
  const char* scaling;
};
class FullScreenScalingTest : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(FullScreenScalingTest, ShowsTheTestScreenAsItsScalingSays) {
  if (const std::string missing = Xvfb::MissingTools() + WindowManager::MissingTools(); !missing.empty())
    GTEST_SKIP() << "needs an X server and a window manager: " << missing;
  Xvfb xvfb(1920, 1080);
  ASSERT_TRUE(xvfb.Running());
  WindowManager manager(xvfb.Display());
  ASSERT_TRUE(manager.Running());
  const pc::Picture expected = HeadlessPicture(DrawGraphicsTestScreen);
  const zk_test::Source source{expected.width, expected.height, [&](int x, int y) {
                                 return expected.pixels[static_cast<std::size_t>(y) * expected.width + x] &
                                        0xFFFFFF;
                               }};
  ProcessOptions options;
  options.argv = {ZK_PROBE_PATH, "screen"};
  options.setEnv = {
      {"DISPLAY", xvfb.Display()}, {"ZK_TEST_FULLSCREEN", "1"}, {"ZK_TEST_SCALING", GetParam().scaling}};
  options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"};
  Process probe(options);
  ASSERT_TRUE(probe.WaitForOutput("ready\n", 10s)) << probe.Output();
  const auto id = FindWindowByClass(xvfb.Display(), "zirkovan");
  ASSERT_TRUE(id.has_value());
  const std::string scaling = GetParam().scaling;
  const zk_test::Place place =
      scaling == "integer" ? zk_test::Place{320, 60, 1280, 960} : zk_test::Place{240, 0, 1440, 1080};
  RgbImage last;
  EXPECT_EQ(WaitForScreenshot(
                xvfb.Display(), *id,
                [&](const RgbImage& shot) -> std::string {
                  last = shot;
                  if (shot.width != 1920 || shot.height != 1080)
                    return "window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
                  const zk_test::Shown shown{1920, 1080, [&](int x, int y) { return shot.At(x, y); }};
                  if (std::string around = zk_test::BlackAround(shown, place); !around.empty()) return around;
                  if (scaling == "integer") return zk_test::WholeMultiple(shown, source, place, 2);
                  const std::string mixes = zk_test::MixesOfThePixelsUnder(shown, source, place);
                  if (scaling == "sharp") return mixes;
                  if (mixes.empty()) return "smooth shows only edge blends";
                  return zk_test::MixesOfTheNearestCentres(shown, source, place);
                }),
            "");
  if (const char* keep = std::getenv("ZK_TEST_SHOT_DIR"); keep != nullptr && last.width > 0) {
    pc::Picture picture{last.width, last.height, last.pixels};
    EXPECT_TRUE(pc::SavePng(std::string(keep) + "/fullscreen-" + scaling + "-1920x1080.png", picture));
  }
  ASSERT_TRUE(SendKeys(xvfb.Display(), {"x"}));
  EXPECT_EQ(probe.WaitExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Scalings, FullScreenScalingTest,
                         ::testing::Values(ScalingCase{"Sharp", "sharp"}, ScalingCase{"Integer", "integer"},
                                           ScalingCase{"Smooth", "smooth"}),
                         [](const auto& row) { return std::string(row.param.name); });
#endif

TEST_F(WindowTest, TheGameShowsItsSplashInTheWindowAndEndsWith255WhenClosed) {
  const zk_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  ProcessOptions options;
  options.argv = {ZK_GAME_PATH};
  options.setEnv = {{"DISPLAY", xvfb_->Display()}};
  options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"};
  options.workDir = dir.Path();
  Process game(options);
  const auto id = FindWindowByClass(xvfb_->Display(), "zirkovan");
  ASSERT_TRUE(id.has_value()) << "no window of class zirkovan";
  // The splash's logo comes in after 0.64 s of black; one of its rows is
  // yellow, the text mode's colour 14 from the DAC.
  EXPECT_EQ(WaitForScreenshot(xvfb_->Display(), *id,
                              [](const RgbImage& shot) -> std::string {
                                if (shot.width != 1280 || shot.height != 960)
                                  return "window has the wrong size";
                                int yellow = 0;
                                for (std::uint32_t p : shot.pixels) yellow += p == 0xFFFF55;
                                return yellow > 1000 ? "" : "no yellow logo row";
                              }),
            "");
  ASSERT_TRUE(CloseWindow(xvfb_->Display(), *id));
  EXPECT_EQ(game.WaitExit(10s), 255);
}

}  // namespace
}  // namespace e2e
