// The screenshot key's file, as the window saves it.
#include "frontends/window/sdl_screenshot.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;

// An ordinary player's links in a shared pictures folder (mode 1777), under
// the names of this second's screenshots and the next few, dangling into a
// folder only root may write: root's screenshot follows none of them and
// is a new regular file beside them, named by the "-2, -3" rule.
TEST(ScreenshotKeyTest, ASavedShotFollowsNoPlantedLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, whom the links are laid for";
  const zk_test::TempDir scratch;
  const fs::path root = scratch.Path(), shared = root / "shared", guarded = root / "guarded";
  fs::create_directories(shared);
  fs::create_directories(guarded);
  chmod(root.c_str(), 0755);
  chmod(shared.c_str(), 01777);
  chmod(guarded.c_str(), 0700);
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 4; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    const std::string base = pc::host::ScreenshotBaseName(local);
    for (const std::string& name : {base + ".png", base + "-2.png"}) {
      fs::create_symlink(guarded / name, shared / name);
      ASSERT_EQ(lchown((shared / name).c_str(), 65534, 65534), 0);
    }
  }
  pc::host::PlaceEnvironment place;
  place.userDirsPictures = shared;
  const pc::Picture picture{2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}};
  const pc::sdl::SavedShot shot = pc::sdl::SaveShot(picture, place);
  ASSERT_TRUE(shot.saved) << shot.path;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shot.path))) << shot.path;
  EXPECT_TRUE(shot.path.ends_with("-3.png")) << shot.path;
  EXPECT_EQ(zk_test::ReadText(shot.path).substr(1, 3), "PNG");
  EXPECT_TRUE(fs::is_empty(guarded));
}

}  // namespace
