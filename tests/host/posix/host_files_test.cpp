// The program's files on a POSIX host, as the machine's file store.
#include "host/host_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace {

// The record file as a run finds it, by the host's file rules: what the
// program cannot use is no file.
TEST(InputRecordFile, SnapshotsWhatTheProgramCanReadOfTheRecordFile) {
  const zk_test::TempDir scratch;
  const std::filesystem::path dir = scratch.Path();
  const std::string file = (dir / "ZIRKOVAN.REK").string();
  const std::vector<std::uint8_t> bytes = {0x34, 0x12};

  EXPECT_EQ(pc::SnapshotFile(pc::host::ProgramFiles(), file), std::nullopt) << "no file yet";
  ASSERT_EQ(pc::host::SaveFile(file, bytes), pc::FileSaved::Written);
  EXPECT_EQ(pc::SnapshotFile(pc::host::ProgramFiles(), file), bytes);

  // A link of the player's leads to its target.
  const std::string link = (dir / "link").string();
  std::filesystem::create_symlink(file, link);
  EXPECT_EQ(pc::SnapshotFile(pc::host::ProgramFiles(), link), bytes);

  // A read-only file is no record to the program.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  EXPECT_EQ(pc::SnapshotFile(pc::host::ProgramFiles(), file), std::nullopt);
}

}  // namespace
