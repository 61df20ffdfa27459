// The game in real terminals on a private X server: xterm as a VT340 (sixel)
// and kitty (its graphics protocol, drawn by llvmpipe). The menu on the
// screenshot is compared with the headless machine's rendering, then a game
// is started and its garden looked for. The screenshots are kept in
// build/.../tests/e2e/screenshots/ for a look by eye.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "frontends/headless/headless.hpp"
#include "frontends/terminal/terminal_layout.hpp"
#include "frontends/terminal/terminal_picture.hpp"
#include "platform/render.hpp"
#include "program/game/program.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"
#include "tmux_harness.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"

namespace e2e {
namespace {

using zk_test::PrintTo;

// The headless machine's menu, and a game's first moments (its fence does
// not depend on where the items lie).
const std::pair<pc::Picture, pc::Picture>& HeadlessPictures() {
  static const std::pair<pc::Picture, pc::Picture> pictures = [] {
    std::pair<pc::Picture, pc::Picture> out;
    pc::HeadlessConfig config;
    config.limitClocks = 20 * pc::kPitInputHz;
    pc::HeadlessMachine machine(config);
    machine.TypeKeyAt(pc::kPitInputHz, pc::KeyChar('x'));
    machine.AtTime(12 * pc::kPitInputHz, [&] { pc::RenderScreen(out.first, false); });
    machine.TypeKeyAt(13 * pc::kPitInputHz, pc::KeyEnter());
    machine.AtTime(15 * pc::kPitInputHz, [&] { pc::RenderScreen(out.second, false); });
    machine.Run(ZirkovanMain);
    return out;
  }();
  return pictures;
}

int Channel(std::uint32_t c, int shift) {
  return static_cast<int>(c >> shift & 255);
}
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  return true;
}

// Where the picture lies in the screenshot: the offset at which every pixel
// matches within tolerance; a sparse grid of samples rules most offsets out.
std::optional<std::pair<int, int>> FindPicture(const RgbImage& shot, const pc::Picture& picture,
                                               int tolerance) {
  for (int top = 0; top + picture.height <= shot.height; ++top) {
    for (int left = 0; left + picture.width <= shot.width; ++left) {
      bool match = true;
      for (int y = 3; y < picture.height && match; y += 37) {
        for (int x = 5; x < picture.width && match; x += 41) {
          match = Near(shot.At(left + x, top + y),
                       picture.pixels[static_cast<std::size_t>(y * picture.width + x)], tolerance);
        }
      }
      if (!match) continue;
      for (int y = 0; y < picture.height && match; ++y)
        for (int x = 0; x < picture.width && match; ++x)
          match = Near(shot.At(left + x, top + y),
                       picture.pixels[static_cast<std::size_t>(y * picture.width + x)], tolerance);
      if (match) return std::pair{left, top};
    }
  }
  return std::nullopt;
}

void SaveImage(const RgbImage& shot, const std::string& name) {
  const std::string dir = std::string(ZK_BINARY_DIR) + "/tests/e2e/screenshots";
  std::filesystem::create_directories(dir);
  std::ofstream out(dir + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
  for (std::uint32_t p : shot.pixels) {
    out.put(static_cast<char>(p >> 16 & 255))
        .put(static_cast<char>(p >> 8 & 255))
        .put(static_cast<char>(p & 255));
  }
}

enum class Terminal { Xterm, Kitty };

struct RealTerminalCase {
  const char* name;
  Terminal terminal;
  int tolerance;       // sixel colours are percentages
  bool small = false;  // xterm as it starts: 80 x 24 cells, 16 colour registers
};

// The menu as a sixel terminal of columns x rows cells of cellWidth x
// cellHeight pixels and 16 colour registers shows it: laid out, averaged and
// dithered as the terminal front end does.
pc::Picture SixelMenu(int columns, int rows, int cellWidth, int cellHeight) {
  static const pc::term::IndexedPicture screen = [] {
    pc::term::IndexedPicture captured;
    pc::HeadlessConfig config;
    config.limitClocks = 14 * pc::kPitInputHz;
    pc::HeadlessMachine machine(config);
    machine.TypeKeyAt(pc::kPitInputHz, pc::KeyChar('x'));
    machine.AtTime(12 * pc::kPitInputHz, [&] { captured = pc::term::CaptureVgaPicture(); });
    machine.Run(ZirkovanMain);
    return captured;
  }();
  const pc::term::PictureLayout layout = pc::term::LayoutPicture(pc::term::GraphicsMode::Sixel, 640, 480,
                                                                 {columns, rows, cellWidth, cellHeight});
  const pc::term::IndexedPicture shown = pc::term::ScaleToRegisters(screen, layout.size, 16);
  pc::Picture out;
  out.width = shown.width;
  out.height = shown.height;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) out.pixels.push_back(shown.At(x, y));
  return out;
}

class RealTerminalTest : public XvfbTest, public ::testing::WithParamInterface<RealTerminalCase> {
 protected:
  zk_test::TempDir scratch_;
  const std::string dir_ = scratch_.Path();
};

TEST_P(RealTerminalTest, ShowsTheMenuExactlyAndPlaysAGame) {
  if (!Ready()) return;
  const RealTerminalCase& c = GetParam();
  const std::string program = c.terminal == Terminal::Xterm ? "xterm" : "kitty";
  if (!FindProgram(program))
    GTEST_SKIP() << program << " is not installed (apt-get install " << program << ")";
  const std::string title = "zk-" + program;
  const std::string socket = "unix:" + dir_ + "/kitty.socket";
  const std::string command = "cd " + ShellQuote(dir_) + " && env -u DISPLAY " + ShellQuote(ZK_GAME_PATH) +
                              "; echo $? > " + ShellQuote(dir_ + "/exit-code") + "; sleep 600";
  ProcessOptions options;
  options.setEnv = {{"DISPLAY", xvfb_->Display()}};
  options.unsetEnv = {"WAYLAND_DISPLAY", "COLORTERM", "TMUX"};
  options.captureStderr = true;
  if (c.terminal == Terminal::Xterm) {
    // A VT340 has sixel graphics; keys come as X events sent by xdotool.
    options.argv = {*FindProgram("xterm"),        "-ti", "vt340", "-title", title, "-xrm",
                    "XTerm*allowSendEvents: true"};
    if (!c.small) {
      for (const char* argument : {"-geometry", "120x45", "-xrm", "XTerm*numColorRegisters: 256"})
        options.argv.emplace_back(argument);
    }
    for (const std::string& argument : {std::string("-e"), std::string("sh"), std::string("-c"), command})
      options.argv.push_back(argument);
  } else {
    // kitty takes no sent X events: keys go through its remote control.
    options.setEnv.emplace_back("LIBGL_ALWAYS_SOFTWARE", "1");
    options.argv = {*FindProgram("kitty"),
                    "--title",
                    title,
                    "-o",
                    "allow_remote_control=yes",
                    "--listen-on",
                    socket,
                    "-o",
                    "remember_window_size=no",
                    "-o",
                    "initial_window_width=900",
                    "-o",
                    "initial_window_height=700",
                    "-o",
                    "linux_display_server=x11",
                    "sh",
                    "-c",
                    command};
  }
  Process terminal(options);
  const auto window = FindWindow(xvfb_->Display(), title, 30s);
  if (!window) {
    const auto code = terminal.WaitExit(1s);
    if (code.has_value())
      GTEST_SKIP() << program << " cannot run here (status " << *code << "): " << terminal.Output();
    FAIL() << program << " runs but shows no window: " << terminal.Output();
  }
  auto type = [&](const std::string& xdotoolKey, const std::string& text) {
    if (c.terminal == Terminal::Xterm) {
      RunCommand({"xdotool", "key", "--window", std::to_string(*window), xdotoolKey}, xvfb_->Display());
    } else {
      RunCommand({"kitty", "@", "--to", socket, "send-text", text}, xvfb_->Display());
    }
  };
  std::this_thread::sleep_for(2s);
  type("x", "x");  // hurries the splash along
  std::this_thread::sleep_for(4s);
  std::optional<std::pair<int, int>> at;
  if (c.small) {
    // 80 x 24 cells inside xterm's border of 2 pixels: the menu made smaller
    // and dithered into the 16 registers, exactly.
    auto shot = Screenshot(xvfb_->Display(), *window);
    ASSERT_TRUE(shot.has_value());
    const pc::Picture menu = SixelMenu(80, 24, (shot->width - 4) / 80, (shot->height - 4) / 24);
    ASSERT_LT(menu.width, 640);
    for (int attempt = 0; attempt < 10 && !at; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(500ms);
      shot = Screenshot(xvfb_->Display(), *window);
      ASSERT_TRUE(shot.has_value());
      SaveImage(*shot, program + "-80x24-menu");
      at = FindPicture(*shot, menu, c.tolerance);
    }
    EXPECT_TRUE(at.has_value()) << "the " << menu.width << " x " << menu.height
                                << " menu is nowhere in the window";
    return;
  }
  const pc::Picture& menu = HeadlessPictures().first;
  for (int attempt = 0; attempt < 10 && !at; ++attempt) {
    const auto shot = Screenshot(xvfb_->Display(), *window);
    ASSERT_TRUE(shot.has_value());
    SaveImage(*shot, program + "-menu");
    at = FindPicture(*shot, menu, c.tolerance);
    if (!at) std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(at.has_value()) << "the menu is nowhere in " << program << "'s window, exact within "
                              << c.tolerance;

  type("Return", "\\r");  // "Start!"; kitty takes the text with escapes
  // The garden's fence above and below the lawn, as the headless game shows
  // it. (The caterpillar meets the fence about 2.5 s after the start: look
  // often, from the moment the key is sent.)
  const pc::Picture& game = HeadlessPictures().second;
  int fence = 0, wrong = 0, changed = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(100ms);
    const auto shot = Screenshot(xvfb_->Display(), *window);
    ASSERT_TRUE(shot.has_value());
    SaveImage(*shot, program + "-game");
    fence = wrong = changed = 0;
    for (int y : {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 451, 455, 460, 465}) {
      for (int x = 25; x <= 615; ++x) {
        ++fence;
        const std::uint32_t shown = shot->At(at->first + x, at->second + y);
        wrong += !Near(shown, game.pixels[static_cast<std::size_t>(y * 640 + x)], c.tolerance);
        changed += !Near(shown, menu.pixels[static_cast<std::size_t>(y * 640 + x)], c.tolerance);
      }
    }
    if (wrong == 0) break;
  }
  EXPECT_EQ(wrong, 0) << "of " << fence << " fence pixels";
  EXPECT_GT(changed, fence / 3) << "the picture never left the menu";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalTest,
                         ::testing::Values(RealTerminalCase{"XtermSixel", Terminal::Xterm, 2},
                                           RealTerminalCase{"XtermSixel80x24", Terminal::Xterm, 2, true},
                                           RealTerminalCase{"KittyGraphics", Terminal::Kitty, 0}),
                         zk_test::RowNames{});

}  // namespace
}  // namespace e2e
