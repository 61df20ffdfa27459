// Where the screenshot key saves and under which name.
#include "host/screenshot_place.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ screenshots

class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.Path().empty());
    env_.home = (root_ / "home").string();
    env_.recordFolder = (root_ / "game").string();
    fs::create_directories(env_.home);
    fs::create_directories(env_.recordFolder);
  }
  void WriteUserDirs(const fs::path& configDir, const std::string& text) {
    fs::create_directories(configDir);
    std::ofstream(configDir / "user-dirs.dirs") << text;
  }
  zk_test::TempDir scratch_;
  fs::path root_ = scratch_.Path();
  pc::host::PlaceEnvironment env_;
};

TEST_F(ScratchHome, ScreenshotFolderFollowsUserDirsThenPicturesThenTheRecordFolder) {
  // Nothing configured, no ~/Pictures: the record folder.
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.recordFolder));
  // ~/Pictures is used when it exists, never made.
  fs::create_directories(fs::path(env_.home) / "Pictures");
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Pictures");
  // The environment's pictures folder is made if missing.
  env_.picturesDir = (root_ / "from-env").string();
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.picturesDir));
  EXPECT_TRUE(fs::is_directory(env_.picturesDir));
  // user-dirs.dirs in ~/.config wins, relative to $HOME.
  WriteUserDirs(fs::path(env_.home) / ".config",
                "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Obrazky\"\n");
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Obrazky");
  // ... and the one in $XDG_CONFIG_HOME instead, when that is set.
  env_.configHome = (root_ / "config").string();
  WriteUserDirs(env_.configHome, "XDG_PICTURES_DIR=\"" + (root_ / "abs").string() + "\"\n");
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), root_ / "abs");
}

TEST(UserDirs, PicturesLineReadAsTheFileFormatSays) {
  struct Case {
    const char* text;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", fs::path("/home/u/Pictures")},
      {"  XDG_PICTURES_DIR=\"/srv/shots\"", fs::path("/srv/shots")},
      {"XDG_PICTURES_DIR=\"$HOMEPictures\"\n", std::nullopt},  // not under $HOME/
      {"XDG_PICTURES_DIR=\"relative/dir\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", std::nullopt},
      {"# XDG_PICTURES_DIR=\"/commented\"\n", std::nullopt},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", fs::path("/second")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::host::PicturesDirFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

TEST_F(ScratchHome, ScreenshotNamesCarryTheTimeAndNeverOverwrite) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  const std::string base = pc::host::ScreenshotBaseName(t);
  EXPECT_EQ(base, "zirkovan-20260102-090507");
  const fs::path folder = env_.recordFolder;
  for (const char* expected :
       {"zirkovan-20260102-090507.png", "zirkovan-20260102-090507-2.png", "zirkovan-20260102-090507-3.png"}) {
    const fs::path path = pc::host::FreeScreenshotPath(folder, base);
    EXPECT_EQ(path, folder / expected);
    std::ofstream(path) << "x";
  }
}

}  // namespace
