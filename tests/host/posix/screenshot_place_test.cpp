// Where the screenshot key saves and under which name.
#include "host/screenshot_place.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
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

TEST_F(ScratchHome, ScreenshotFolderFollowsUserDirsThenPicturesThenHome) {
  // Nothing configured, no ~/Pictures: the home folder, as the desktop's
  // folder rules have it, not the (perhaps hidden) record folder.
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home));
  // ~/Pictures is used when it exists, never made.
  fs::create_directories(fs::path(env_.home) / "Pictures");
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Pictures");
  // The environment's pictures folder when it exists.
  env_.picturesDir = (root_ / "from-env").string();
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Pictures");
  fs::create_directories(env_.picturesDir);
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.picturesDir));
  // user-dirs.dirs in ~/.config wins, relative to $HOME.
  WriteUserDirs(fs::path(env_.home) / ".config",
                "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Obrazky\"\n");
  fs::create_directories(fs::path(env_.home) / "Obrazky");
  pc::host::ReadUserDirs(env_);
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Obrazky");
  // ... and the one in $XDG_CONFIG_HOME instead, when that is set.
  env_.configHome = (root_ / "config").string();
  WriteUserDirs(env_.configHome, "XDG_PICTURES_DIR=\"" + (root_ / "abs").string() + "\"\n");
  fs::create_directories(root_ / "abs");
  pc::host::ReadUserDirs(env_);
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), root_ / "abs");
  // Without a home at all, the record folder.
  pc::host::PlaceEnvironment homeless;
  homeless.recordFolder = env_.recordFolder;
  EXPECT_EQ(pc::host::ScreenshotFolder(homeless), fs::path(env_.recordFolder));
}

// A folder user-dirs.dirs names that does not exist is not made (as root it
// could be anywhere: "$HOME/../../etc/..."); the next place is used.
TEST_F(ScratchHome, MissingUserDirsFolderIsNotMadeButPassedOver) {
  const fs::path outside = root_ / "outside" / "made-by-the-game";
  for (const std::string named : {"$HOME/Obrazky", "$HOME/../outside/made-by-the-game"}) {
    SCOPED_TRACE(named);
    WriteUserDirs(fs::path(env_.home) / ".config", "XDG_PICTURES_DIR=\"" + named + "\"\n");
    pc::host::ReadUserDirs(env_);
    EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home));
  }
  EXPECT_FALSE(fs::exists(fs::path(env_.home) / "Obrazky"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(root_ / "outside"));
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
  std::ofstream(folder / "zirkovan-20260102-090507.png") << "older";
  for (const char* expected : {"zirkovan-20260102-090507-2.png", "zirkovan-20260102-090507-3.png"}) {
    fs::path made;
    const int fd = pc::host::CreateScreenshotFile(folder, base, made);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
    EXPECT_EQ(made, folder / expected);
  }
  EXPECT_EQ(zk_test::ReadText(folder / "zirkovan-20260102-090507.png"), "older");
}

// Links an ordinary player planted in a shared pictures folder (mode 1777)
// under the names the next screenshots would take, dangling into a folder
// only root may write, or leading to root's own file: root's screenshot
// follows none of them and takes the next free name.
TEST_F(ScratchHome, ScreenshotFollowsNoLinkPlantedUnderItsName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, whom the links are laid for";
  const fs::path shared = root_ / "shared", guarded = root_ / "guarded";
  fs::create_directories(shared);
  fs::create_directories(guarded);
  chmod(root_.c_str(), 0755);
  chmod(shared.c_str(), 01777);
  chmod(guarded.c_str(), 0700);
  std::ofstream(guarded / "precious") << "root's";
  const std::string base = "zirkovan-20260102-090507";
  const std::vector<std::pair<std::string, fs::path>> links = {
      {base + ".png", guarded / "planted.png"},  // dangling: would be created
      {base + "-2.png", guarded / "precious"},   // would be overwritten
  };
  for (const auto& [name, target] : links) {
    const fs::path link = shared / name;
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  }
  fs::path made;
  const int fd = pc::host::CreateScreenshotFile(shared, base, made);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(made, shared / (base + "-3.png"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
  EXPECT_FALSE(fs::exists(guarded / "planted.png"));
  EXPECT_EQ(zk_test::ReadText(guarded / "precious"), "root's");
}

// user-dirs.dirs is read once, bounded, and only when it is a regular file:
// a FIFO is not waited on, a link to an endless device is not read, a huge
// file is not taken in. Each case runs in a child that must be done in 10 s.
TEST_F(ScratchHome, UserDirsThatIsNoSmallFileIsPassedOver) {
  const fs::path config = fs::path(env_.home) / ".config", file = config / "user-dirs.dirs";
  fs::create_directories(fs::path(env_.home) / "Pictures");
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  };
  const std::vector<Case> cases = {
      {"fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
      {"zeros", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"huge",
       [](const fs::path& f) {
         std::ofstream(f) << "XDG_PICTURES_DIR=\"/tmp\"\n";
         fs::resize_file(f, std::uintmax_t{200} << 20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(config);
    fs::remove(file);
    c.make(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      setenv("HOME", env_.home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_PICTURES_DIR");
      const fs::path folder = pc::host::ScreenshotFolder(pc::host::PlaceEnvironment::FromProcess());
      _exit(folder == fs::path(env_.home) / "Pictures" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    fs::remove(file);
  }
}

}  // namespace
