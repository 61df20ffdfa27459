// The window as a player runs it under a private X server: the game started
// in a folder of its own with a home whose pictures folder user-dirs.dirs
// names, its window found by its class, keys typed and screenshots taken.
// Shared by the player's and the recorded runs' tests.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_screens.hpp"
#include "platform/render.hpp"
#include "support/test_files.hpp"
#include "x11_fixture.hpp"
#include "x11_harness.hpp"

namespace e2e {

namespace fs = std::filesystem;

// A PNG as RGB pixels, or nothing.
inline std::optional<RgbImage> ReadPng(const fs::path& path) {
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
inline std::string Differ(const RgbImage& a, const RgbImage& b) {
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

inline RgbImage FromPicture(const pc::Picture& picture) {
  RgbImage image;
  image.width = picture.width;
  image.height = picture.height;
  for (std::uint32_t p : picture.pixels) image.pixels.push_back(p & 0xFFFFFF);
  return image;
}

inline std::vector<fs::path> PngsIn(const fs::path& folder) {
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
  void Start(std::vector<std::string> argv, const std::string& probeKeyRepeat = "",
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.setEnv = {{"DISPLAY", Display()},
                      {"HOME", (dir_ / "home").string()},
                      {"XDG_STATE_HOME", (dir_ / "home" / ".local" / "state").string()}};
    options.setEnv.insert(options.setEnv.end(), env.begin(), env.end());
    if (!probeKeyRepeat.empty()) options.setEnv.emplace_back("ZK_TEST_KEY_REPEAT", probeKeyRepeat);
    options.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER",  "SDL_RENDER_DRIVER",
                        "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "XDG_DATA_HOME"};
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
      // The title says where it went, in the game's language.
      const std::string title = Title();
      if (now.size() > before &&
          (title.starts_with("Zirkovan - snimek") || title.starts_with("Zirkovan - screenshot")))
        return now.back();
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

}  // namespace e2e
