// Folders opened by the record's rule for links: the running user's and
// root's links are followed, another user's never; the folders made below
// the part that must exist, and never that part.
#include "host/posix/folder_walk.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;

// Giving a link to this id takes root's rights, so the cases that need it depend on who runs the
// test.
constexpr uid_t kOtherUser = 65534;

// The folder the descriptor stands for, as its marker file says; "" when
// the walk was refused.
std::string Reached(int fd) {
  // Takes over the descriptor and closes it. A folder without a readable marker gives "?", which
  // keeps it apart from a refusal.
  if (fd < 0) return "";
  char name[64] = {};
  const int marker = ::openat(fd, "marker", O_RDONLY);
  const ssize_t n = marker >= 0 ? ::read(marker, name, sizeof name - 1) : -1;
  if (marker >= 0) ::close(marker);
  ::close(fd);
  return n > 0 ? std::string(name, static_cast<std::size_t>(n)) : "?";
}

TEST(FolderWalk, FollowsOnlyLinksOfTheUserOrRoot) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  // Each marker holds its folder's own path, so the text read back tells where a walk really
  // ended.
  for (const char* folder : {"real", "real/inner", "victim"}) {
    fs::create_directories(dir / folder);
    std::ofstream(dir / folder / "marker") << folder;
  }
  fs::create_directory_symlink("real", dir / "own");
  fs::create_directory_symlink(dir / "real" / "inner", dir / "absolute");
  // The target is relative to real, where the link lies, and not to the folder the walk began in.
  fs::create_directory_symlink("../victim", dir / "real" / "up");
  fs::create_directory_symlink("victim", dir / "planted");
  // A link of the user's own that leads to the planted one: the rule has to hold for links met
  // while following another.
  fs::create_directory_symlink("planted", dir / "ownToPlanted");
  // Points to itself, so the walk must give up instead of going round.
  fs::create_directory_symlink("loop", dir / "loop");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::lchown((dir / "planted").c_str(), kOtherUser, kOtherUser), 0);
  }
  struct Case {
    const char* path;
    const char* reached;  // "": refused
  };
  // After own has led to real, ".." means the parent of real. A plain file at the end, such as
  // real/marker, is refused too.
  const std::vector<Case> cases = {
      {"real", "real"},
      {"real/inner", "real/inner"},
      {"own/inner", "real/inner"},
      {"absolute", "real/inner"},
      {"real/up", "victim"},
      {"own/../victim", "victim"},
      {"planted", root ? "" : "victim"},
      {"ownToPlanted", root ? "" : "victim"},
      {"loop", ""},
      {"missing", ""},
      {"real/marker", ""},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::string path = (dir / c.path).string();
    EXPECT_EQ(Reached(pc::host::OpenFolderByOwnLinks(path, why)), c.reached) << c.path << ": " << why;
    if (std::string(c.reached).empty()) {
      EXPECT_FALSE(why.empty()) << c.path;
    }
  }
  if (root) {
    std::string why;
    EXPECT_EQ(pc::host::OpenFolderByOwnLinks((dir / "planted").string(), why), -1);
    EXPECT_EQ(why, "'planted' on the way is a link of another user's");
  }
}

TEST(FolderWalk, MakesOnlyWhatIsBelowThePartThatMustExist) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  std::string why;
  const fs::path home = dir / "home", made = home / ".local" / "share" / "zirkovan";
  // Home is the part that must exist. While it is missing the call fails and creates neither it
  // nor anything below.
  EXPECT_EQ(pc::host::MakeFolderByOwnLinks(made.string(), home.string(), why), -1) << "no home, nothing made";
  EXPECT_FALSE(fs::exists(home));
  fs::create_directory(home);
  const int fd = pc::host::MakeFolderByOwnLinks(made.string(), home.string(), why);
  ASSERT_GE(fd, 0) << why;
  ::close(fd);
  // The new folder is open to its owner alone, mode 0700.
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
