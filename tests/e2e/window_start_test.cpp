// How the window starts and what it leaves: its first picture, its place on
// a small screen, the renderer it settles on, and no process left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"
#include "test_screens.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"
// Last: Xlib's macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

using zk_test::TempDir;

ProcessOptions WindowProgram(const std::string& program, const std::string& display, const std::string& dir) {
  ProcessOptions options;
  options.argv = {program};
  options.setEnv = {{"DISPLAY", display}};
  options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"};
  options.workDir = dir;
  return options;
}

// The libraries of a software OpenGL (and OpenGL at all) mapped into a process.
std::string OpenGlMapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string found;
  for (std::string line; std::getline(maps, line);) {
    for (const char* name : {"libGLX", "swrast", "llvmpipe", "libGL.so"}) {
      if (line.find(name) != std::string::npos && found.find(name) == std::string::npos) {
        if (!found.empty()) found += ' ';
        found += name;
      }
    }
  }
  return found;
}

std::string ChildrenOf(pid_t pid) {
  std::string all;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream children(task.path() / "children");
    std::string some;
    std::getline(children, some);
    all += some;
  }
  return all;
}

// ------------------------------------------------------------ the first picture

TEST_F(XvfbTest, TheFirstPictureAfterTheMapIsTheTextScreensBlackFirstFrame) {
  if (!Ready()) return;
  ::Display* d = XOpenDisplay(xvfb_->Display().c_str());
  ASSERT_NE(d, nullptr);
  // Whatever the window leaves undrawn shows what lies under it: make that
  // a colour the game never shows.
  XSetWindowBackground(d, DefaultRootWindow(d), 0xFF00FF);
  XClearWindow(d, DefaultRootWindow(d));
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  TempDir dir;
  Process game(WindowProgram(ZK_GAME_PATH, xvfb_->Display(), dir.Path()));
  Window window = 0;
  const auto until = Clock::now() + 10s;
  while (window == 0 && Clock::now() < until) {
    if (XPending(d) == 0) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) window = event.xmap.window;
  }
  ASSERT_NE(window, 0u) << "no window was mapped";
  auto blackButTheCursor = [&](const char* when) -> std::string {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, window, &a) == 0) return std::string(when) + ": the window is gone";
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::string(when) + ": no image";
    // The text cursor may blink in the top left character cell.
    const int cellWidth = a.width / 80 + 1, cellHeight = a.height / 25 + 1;
    std::string complaint;
    for (int y = 0; y < a.height && complaint.empty(); ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (XGetPixel(image, x, y) != 0 && (x >= cellWidth || y >= cellHeight)) {
          complaint = std::string(when) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") is " + std::to_string(XGetPixel(image, x, y)) + ", not black";
          break;
        }
      }
    }
    XDestroyImage(image);
    return complaint;
  };
  EXPECT_EQ(blackButTheCursor("right after the map"), "");
  // The splash holds the black screen for 0.64 s.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(blackButTheCursor("0.3 s later"), "");
  XCloseDisplay(d);
}

// ------------------------------------------------------------ a small screen

TEST(SmallScreenTest, TheWholeWindowOpensOnAScreenSmallerThan640By480) {
  if (const std::string missing = Xvfb::MissingTools(); !missing.empty()) {
    GTEST_SKIP() << "needs " << missing << " (apt-get install xvfb xdotool x11-apps)";
  }
  Xvfb xvfb(320, 240);
  ASSERT_TRUE(xvfb.Running());
  TempDir dir;
  Process game(WindowProgram(ZK_GAME_PATH, xvfb.Display(), dir.Path()));
  const auto id = FindWindowByClass(xvfb.Display(), "zirkovan");
  ASSERT_TRUE(id.has_value()) << "no window of class zirkovan";
  ::Display* d = XOpenDisplay(xvfb.Display().c_str());
  ASSERT_NE(d, nullptr);
  XWindowAttributes a{};
  ASSERT_NE(XGetWindowAttributes(d, *id, &a), 0);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, *id, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XCloseDisplay(d);
  EXPECT_EQ(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(a.width) + "x" +
                std::to_string(a.height),
            "0,0 320x240")
      << "the largest 4:3 that fits the screen, all of it on the screen";
  // And it shows the splash's yellow logo rows there.
  EXPECT_EQ(WaitForScreenshot(xvfb.Display(), *id,
                              [](const RgbImage& shot) -> std::string {
                                int yellow = 0;
                                for (std::uint32_t p : shot.pixels) yellow += p == 0xFFFF55;
                                return yellow > 100 ? "" : "no yellow logo row";
                              }),
            "");
  ASSERT_TRUE(CloseWindow(xvfb.Display(), *id));
  EXPECT_EQ(game.WaitExit(10s), 255);
}

// ------------------------------------------------------------ no process left

TEST_F(XvfbTest, NoProcessIsLeftBehindOnADisplayWithoutASessionBus) {
  if (!Ready()) return;
  // What autolaunches a session bus where none runs.
  if (!FindProgram("dbus-launch")) GTEST_SKIP() << "needs dbus-launch (apt-get install dbus-x11)";
  TempDir dir, runtime;
  // Every process the game starts inherits this mark in its environment.
  const std::string mark = "zk-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device{}());
  ProcessOptions options = WindowProgram(ZK_GAME_PATH, xvfb_->Display(), dir.Path());
  options.setEnv.emplace_back("ZK_TEST_MARK", mark);
  options.setEnv.emplace_back("XDG_RUNTIME_DIR", runtime.Path());  // no user bus there
  options.unsetEnv.emplace_back("DBUS_SESSION_BUS_ADDRESS");
  Process game(options);
  const auto id = FindWindowByClass(xvfb_->Display(), "zirkovan");
  ASSERT_TRUE(id.has_value()) << "no window of class zirkovan";
  std::this_thread::sleep_for(2s);  // the renderer probe has run by now
  ASSERT_TRUE(CloseWindow(xvfb_->Display(), *id));
  ASSERT_EQ(game.WaitExit(10s), 255);
  std::this_thread::sleep_for(500ms);
  std::string left;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream environ(entry.path() / "environ");
    std::string all((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    if (all.find("ZK_TEST_MARK=" + mark) == std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    for (char& c : command) c = c == 0 ? ' ' : c;
    left += entry.path().filename().string() + " " + command + "\n";
    kill(std::stoi(entry.path().filename().string()), SIGKILL);
  }
  EXPECT_EQ(left, "");
}

// The pids of the connections on a session bus.
std::vector<int> BusClients(const std::string& address) {
  std::vector<int> pids;
  const std::vector<std::string> ask = {"dbus-send", "--bus=" + address, "--print-reply",
                                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus"};
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> argv = ask;
    argv.insert(argv.end(), more.begin(), more.end());
    return RunCommand(argv).output;
  };
  const std::string names = run({"org.freedesktop.DBus.ListNames"});
  for (std::size_t at = names.find("\":"); at != std::string::npos; at = names.find("\":", at + 1)) {
    const std::string name = names.substr(at + 1, names.find('"', at + 1) - at - 1);
    const std::string reply = run({"org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name});
    if (const auto u = reply.find("uint32 "); u != std::string::npos)
      pids.push_back(std::stoi(reply.substr(u + 7)));
  }
  return pids;
}

TEST_F(XvfbTest, ARunningSessionBusIsStillUsed) {
  if (!Ready()) return;
  if (const std::string missing = MissingPrograms({"dbus-daemon", "dbus-send"}); !missing.empty()) {
    GTEST_SKIP() << "needs " << missing << " (apt-get install dbus-daemon dbus-bin)";
  }
  ProcessOptions busOptions;
  busOptions.argv = {*FindProgram("dbus-daemon"), "--session", "--nofork", "--print-address=1"};
  Process bus(busOptions);
  ASSERT_TRUE(bus.WaitForOutput("\n", 10s)) << "the session bus did not start";
  const std::string address = bus.Output().substr(0, bus.Output().find('\n'));
  TempDir dir;
  ProcessOptions options = WindowProgram(ZK_GAME_PATH, xvfb_->Display(), dir.Path());
  options.setEnv.emplace_back("DBUS_SESSION_BUS_ADDRESS", address);
  Process game(options);
  const auto id = FindWindowByClass(xvfb_->Display(), "zirkovan");
  ASSERT_TRUE(id.has_value()) << "no window of class zirkovan";
  bool connected = false;
  for (const auto until = Clock::now() + 10s; !connected && Clock::now() < until;) {
    for (int pid : BusClients(address)) connected |= pid == game.Pid();
    if (!connected) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(connected) << "the game did not connect to the session bus at " << address;
  ASSERT_TRUE(CloseWindow(xvfb_->Display(), *id));
  EXPECT_EQ(game.WaitExit(10s), 255);
}

// ------------------------------------------------------------ the renderer

// Under Xvfb OpenGL runs on the CPU (llvmpipe): the window keeps to its own
// pixels and no OpenGL comes into the process, unless a renderer is named or
// the test counts the software OpenGL as a GPU. Either way the picture is the
// headless one, pixel for pixel.
struct RendererCase {
  const char* name;
  const char* renderDriver;  // "" for none
  const char* probe;         // ZK_TEST_GPU_PROBE: "" (as it is), "ask" or "gpu"
  bool openGl;               // expected in the process
};
using zk_test::PrintTo;

class RendererTest : public XvfbTest, public ::testing::WithParamInterface<RendererCase> {};

TEST_P(RendererTest, TheRendererFollowsTheGpuAndThePictureStaysExact) {
  if (!Ready()) return;
  const RendererCase& c = GetParam();
  pc::Picture expected;
  {
    pc::HeadlessMachine machine;
    machine.Run([&] {
      DrawGraphicsTestScreen();
      pc::RenderScreen(expected, false);
    });
  }
  TempDir dir;
  ProcessOptions options = WindowProgram(ZK_PROBE_PATH, xvfb_->Display(), dir.Path());
  options.argv.emplace_back("screen");
  if (*c.renderDriver != 0) options.setEnv.emplace_back("SDL_RENDER_DRIVER", c.renderDriver);
  if (*c.probe != 0) options.setEnv.emplace_back("ZK_TEST_GPU_PROBE", c.probe);
  Process probe(options);
  ASSERT_TRUE(probe.WaitForOutput("ready\n", 10s)) << probe.Output();
  // OpenGL comes in at once, or with the switch once the probe has answered;
  // without it, none may come in the first 5 s. A probe asked for is seen at
  // work as a child of the process (it lives a tenth of a second or more).
  std::string mapped;
  bool childSeen = false;
  const auto until = Clock::now() + 5s;
  do {
    std::this_thread::sleep_for(5ms);
    childSeen |= !ChildrenOf(probe.Pid()).empty();
    mapped = OpenGlMapped(probe.Pid());
  } while (Clock::now() < until && (c.openGl ? mapped.empty() : true));
  if (c.openGl) {
    EXPECT_NE(mapped, "") << "no OpenGL in the process";
  } else {
    EXPECT_EQ(mapped, "") << "OpenGL in the process";
  }
  if (*c.probe != 0) {
    EXPECT_TRUE(childSeen) << "no probe was seen";
  }
  EXPECT_EQ(ChildrenOf(probe.Pid()), "") << "the renderer probe was not reaped";
  // The switch may have made a new window: look it up now.
  const auto id = FindWindowByClass(xvfb_->Display(), "zirkovan");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(
      WaitForScreenshot(xvfb_->Display(), *id,
                        [&](const RgbImage& shot) { return CompareAtWholeScale(shot, expected, 2, 0, 0); }),
      "");
  ASSERT_TRUE(SendKeys(xvfb_->Display(), {"x"}));
  EXPECT_EQ(probe.WaitExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, RendererTest,
    ::testing::Values(
        RendererCase{.name = "NoGpuDeviceNoOpenGl", .renderDriver = "", .probe = "", .openGl = false},
        RendererCase{.name = "ProbeFindsSoftwareOpenGl", .renderDriver = "", .probe = "ask", .openGl = false},
        RendererCase{.name = "SwitchToTheGpusRenderer", .renderDriver = "", .probe = "gpu", .openGl = true},
        RendererCase{.name = "NamedRendererTaken", .renderDriver = "opengl", .probe = "", .openGl = true}),
    zk_test::RowNames{});

}  // namespace
}  // namespace e2e
