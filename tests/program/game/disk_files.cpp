// The game's tests run the program with its files on disk, in the current
// folder, as the desktop programs do (pc::UseFileStore).
#include <gtest/gtest.h>

#include "host/host_files.hpp"

namespace {

class DiskFiles final : public ::testing::Environment {
 public:
  void SetUp() override { pc::UseFileStore(&pc::host::ProgramFiles()); }
  void TearDown() override { pc::UseFileStore(nullptr); }
};

[[maybe_unused]] ::testing::Environment* const kDiskFiles =
    ::testing::AddGlobalTestEnvironment(new DiskFiles);

}  // namespace
