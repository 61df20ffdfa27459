// The headless runner's command line: times it cannot represent are refused
// with a clear message instead of overflowing the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.hpp"
#include "support/case_names.hpp"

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

}  // namespace
}  // namespace e2e
