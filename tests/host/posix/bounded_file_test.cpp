// The bounded reader of regular files.
#include "host/bounded_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;
using pc::host::FileRead;

// With a bound of 8, a file of exactly 8 bytes is read whole, while one of 9 is reported as too
// large and its first 8 bytes are kept.
TEST(BoundedFile, ReadsOnlyRegularFilesUpToTheBound) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  std::ofstream(dir / "small") << "abc";
  std::ofstream(dir / "exact") << "abcdefgh";
  std::ofstream(dir / "over") << "abcdefghi";
  fs::create_directory(dir / "folder");
  // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so a
  // reader that waited would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // Links are followed and the target's type decides: this one leads to an endless device and is
  // refused, the one to "small" is read.
  fs::create_symlink("/dev/zero", dir / "zeros");
  fs::create_symlink(dir / "small", dir / "link");
  struct Case {
    const char* name;
    FileRead result;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"small", FileRead::Read, "abc"},         {"exact", FileRead::Read, "abcdefgh"},
      {"over", FileRead::TooLarge, "abcdefgh"}, {"folder", FileRead::NotRegular, ""},
      {"fifo", FileRead::NotRegular, ""},       {"zeros", FileRead::NotRegular, ""},
      {"link", FileRead::Read, "abc"},          {"missing", FileRead::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts non-empty to show that the reader replaces the text in every case, leaving it empty
    // when there is nothing to read.
    std::string text = "left over";
    EXPECT_EQ(pc::host::ReadRegularFile(dir / c.name, 8, text), c.result);
    EXPECT_EQ(text, c.text);
  }
  EXPECT_EQ(pc::host::FileReadProblem(FileRead::TooLarge, 8), "larger than 8 bytes");
  EXPECT_EQ(pc::host::FileReadProblem(FileRead::NotRegular, 8), "not a regular file");
}

// A file larger than its first look: the read, not fstat's size, is bounded.
TEST(BoundedFile, LongFileReadInPiecesStaysBounded) {
  const zk_test::TempDir scratch;
  const fs::path file = fs::path(scratch.Path()) / "long";
  std::ofstream(file) << std::string(100'000, 'x');
  std::string text;
  EXPECT_EQ(pc::host::ReadRegularFile(file, 200'000, text), FileRead::Read);
  EXPECT_EQ(text.size(), 100'000u);
  // One byte less than the file holds. The text still has the 100,000 bytes of the previous read,
  // so it must be replaced and cut, not added to.
  EXPECT_EQ(pc::host::ReadRegularFile(file, 99'999, text), FileRead::TooLarge);
  EXPECT_EQ(text.size(), 99'999u);
}

}  // namespace
