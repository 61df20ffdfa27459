// The headless runner's command line: times it cannot represent are refused
// with a clear message instead of overflowing the virtual clock, and its
// pictures go only where a picture of the player's may.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"

namespace e2e {
namespace {

using zk_test::PrintTo;

struct RunnerCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* message;  // expected in the runner's standard error
};

class RunnerTest : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerTest, TimesThatDoNotFitAreRefused) {
  const RunnerCase& c = GetParam();
  ProcessOptions options;
  options.argv = {ZK_RUNNER_PATH};
  options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
  options.captureStderr = true;
  options.workDir = "/tmp";
  Process runner(options);
  EXPECT_EQ(runner.WaitExit(30s), c.exitCode);
  EXPECT_NE(runner.Output().find(c.message), std::string::npos) << runner.Output();
}

// The largest time accepted is 11792260 s: 2^32 ticks of the game's timer.
INSTANTIATE_TEST_SUITE_P(
    Times, RunnerTest,
    ::testing::Values(
        RunnerCase{"LimitInSeconds", {"--limit", "99999999999999s"}, 2, "is too large"},
        RunnerCase{"LimitJustBeyond", {"--limit", "11792261s"}, 2, "is too large"},
        RunnerCase{"LimitInMilliseconds", {"--limit", "9223372036854775807"}, 2, "is too large"},
        RunnerCase{"BeyondAnyNumber", {"--limit", "99999999999999999999999t"}, 2, "is too large"},
        RunnerCase{"KeyTime", {"--key", "99999999999999s:Enter"}, 2, "is too large"},
        RunnerCase{"ShotTime", {"--shot", "99999999999999s:x.png"}, 2, "is too large"},
        RunnerCase{"Malformed", {"--limit", "12x"}, 2, "bad time limit"},
        RunnerCase{"LargestLimitRuns",
                   {"--limit", "11792260s", "--display", "none", "--input-ends"},
                   0,
                   "exit code 0"}),
    zk_test::RowNames{});

namespace fs = std::filesystem;

enum class ShotPlace {
  Free,
  OwnPicture,
  ReadOnly,
  ForeignLink,
  ForeignDanglingLink,
  Fifo,
  ForeignFolderLink
};
struct ShotCase {
  const char* name;
  ShotPlace place;
  bool written;  // else refused before the run, with exit status 2
};

class ShotPlaceTest : public ::testing::TestWithParam<ShotCase> {};

// --shot end:FILE into a shared folder (1777) where an ordinary user may
// have planted links: a new name or a picture of the player's own is
// written (again and again), anything else refused at once and left as it
// was. Run by root, whom only the rule stops.
TEST_P(ShotPlaceTest, WritesOnlyWhereAPictureOfTheUsersMayGo) {
  const ShotCase& c = GetParam();
  const bool root = ::geteuid() == 0;
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path(), shared = dir / "shared", shot = shared / "shot.png";
  fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directories(dir / "victim");
  std::ofstream(dir / "target.txt") << "root's own\n";
  auto plant = [&](const fs::path& to, const fs::path& link) {
    if (!root) GTEST_SKIP() << "another user's link needs root to be tried";
    ASSERT_EQ(RunCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "ln", "-s",
                          to.string(), link.string()})
                  .exitCode,
              0);
  };
  fs::path target = shot;
  switch (c.place) {
    case ShotPlace::Free:
      break;
    case ShotPlace::OwnPicture:
      std::ofstream(shot) << "an older picture";
      break;
    case ShotPlace::ReadOnly:
      std::ofstream(shot) << "kept";
      fs::permissions(shot, fs::perms::owner_read);
      break;
    case ShotPlace::ForeignLink:
      ASSERT_NO_FATAL_FAILURE(plant(dir / "target.txt", shot));
      break;
    case ShotPlace::ForeignDanglingLink:
      ASSERT_NO_FATAL_FAILURE(plant(dir / "made.png", shot));
      break;
    case ShotPlace::Fifo:
      ASSERT_EQ(mkfifo(shot.c_str(), 0666), 0);
      break;
    case ShotPlace::ForeignFolderLink:
      ASSERT_NO_FATAL_FAILURE(plant(dir / "victim", shared / "evil"));
      target = shared / "evil" / "shot.png";
      break;
  }
  const std::string before = zk_test::ReadText(dir / "target.txt");
  for (int run = 0; run < 2; ++run) {
    ProcessOptions options;
    options.argv = {ZK_RUNNER_PATH, "--shot", "end:" + target.string(), "--limit", "1s"};
    options.captureStderr = true;
    Process runner(options);
    EXPECT_EQ(runner.WaitExit(30s), c.written ? 124 : 2) << runner.Output();
    if (!c.written) {
      EXPECT_NE(runner.Output().find("cannot write"), std::string::npos) << runner.Output();
    }
  }
  const bool picture =
      fs::is_regular_file(fs::symlink_status(shot)) && zk_test::ReadText(shot).starts_with("\x89PNG");
  EXPECT_EQ(picture, c.written);
  EXPECT_EQ(zk_test::ReadText(dir / "target.txt"), before);
  EXPECT_FALSE(fs::exists(dir / "made.png"));
  EXPECT_TRUE(fs::is_empty(dir / "victim"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(shared)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 1u) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Places, ShotPlaceTest,
    ::testing::Values(ShotCase{"Free", ShotPlace::Free, true},
                      ShotCase{"OwnPicture", ShotPlace::OwnPicture, true},
                      ShotCase{"ReadOnly", ShotPlace::ReadOnly, false},
                      ShotCase{"ForeignLink", ShotPlace::ForeignLink, false},
                      ShotCase{"ForeignDanglingLink", ShotPlace::ForeignDanglingLink, false},
                      ShotCase{"Fifo", ShotPlace::Fifo, false},
                      ShotCase{"ForeignFolderLink", ShotPlace::ForeignFolderLink, false}),
    zk_test::RowNames{});

// A signal whose default would end the runner ends its run as a closed
// window does: exit status 255, the recording put in place with its close,
// nothing left beside it.
class RunnerSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(RunnerSignalTest, EndsTheRunAndKeepsTheRecording) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  ProcessOptions options;
  options.argv = {ZK_RUNNER_PATH, "--record-input", (dir / "run.rec").string(), "--limit", "3000000s"};
  Process runner(options);
  // The run is going once its temporary file is there.
  for (int wait = 0; wait < 500 && fs::is_empty(dir); ++wait) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(fs::is_empty(dir));
  runner.Signal(GetParam());
  EXPECT_EQ(runner.WaitExit(30s), 255);
  const std::string recording = zk_test::ReadText(dir / "run.rec");
  EXPECT_TRUE(recording.starts_with("zirkovan-input 2\n")) << recording;
  EXPECT_NE(recording.find("\nclose "), std::string::npos) << recording;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Signals, RunnerSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN),
                         [](const ::testing::TestParamInfo<int>& c) {
                           return "Signal" + std::to_string(c.param);
                         });

}  // namespace
}  // namespace e2e
