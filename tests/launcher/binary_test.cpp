// The installed programs' command lines as a user sees them: what they print
// and their exit status, for the uses that end before the game starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_files.hpp"
#include "zirkovan_version.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs a shell command line with no terminal and no display.
Outcome RunCommand(const std::string& command) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY " + command + " </dev/null >" +
                           (dir / "out").string() + " 2>" + (dir / "err").string();
  const int raw = std::system(line.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = zk_test::ReadText(dir / "out");
  o.err = zk_test::ReadText(dir / "err");
  return o;
}

const std::string kGame = ZK_GAME_PATH;
const std::string kHeadless = ZK_HEADLESS_PATH;
const std::string kVersion(kZirkovanVersion);

struct CommandCase {
  const char* name;
  std::string command;
  int status;
  std::string out;  // exactly, unless outStart is set
  std::string err;
  bool outStart = false;  // out is only the beginning
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, PrintsAndExits) {
  const CommandCase& c = GetParam();
  const Outcome o = RunCommand(c.command);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(c.outStart ? o.out.substr(0, c.out.size()) : o.out, c.out);
  EXPECT_EQ(o.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    testing::Values(
        CommandCase{"Help", kGame + " --help", 0, "Usage: zirkovan [OPTION]...\n", "", true},
        CommandCase{"Version", kGame + " --version", 0, "zirkovan " + kVersion + "\n", ""},
        CommandCase{"Unknown", kGame + " --bogus", 2, "",
                    "zirkovan: unknown option '--bogus'\nTry 'zirkovan --help'.\n"},
        CommandCase{"MissingValue", kGame + " --scale", 2, "",
                    "zirkovan: option '--scale' needs a value\nTry 'zirkovan --help'.\n"},
        CommandCase{"Argument", kGame + " now", 2, "",
                    "zirkovan: unexpected argument 'now'\nTry 'zirkovan --help'.\n"},
        CommandCase{"MissingFolder", kGame + " --dir /nonexistent", 2, "",
                    "zirkovan: cannot use the folder '/nonexistent': No such file or directory\n"},
        // Where the named display cannot be opened the game plays in the
        // terminal (here only its start and a message; input has ended) and
        // says why at the end; --terminal does not try the display at all.
        CommandCase{"DisplayThatCannotBeOpened", "env DISPLAY=:9999 " + kGame, 0, "",
                    "zirkovan: no window could be opened, so the game ran in the terminal: x11 not available "
                    "(DISPLAY=:9999)\n",
                    true},
        CommandCase{"TerminalAsked", "env DISPLAY=:9999 " + kGame + " --terminal", 0, "", "", true},
        CommandCase{"HeadlessHelp", kHeadless + " --help", 0, "Usage: zirkovan-headless [options]\n", "",
                    true},
        CommandCase{"HeadlessVersion", kHeadless + " --version", 0, "zirkovan-headless " + kVersion + "\n",
                    ""},
        CommandCase{"HeadlessUnknown", kHeadless + " --bogus", 2, "",
                    "zirkovan-headless: unknown option '--bogus' (see --help)\n"},
        CommandCase{"HeadlessUnknownBeforeAValue", kHeadless + " --bogus --key 1s:Enter", 2, "",
                    "zirkovan-headless: unknown option '--bogus' (see --help)\n"},
        CommandCase{"HeadlessMissingValue", kHeadless + " --key", 2, "",
                    "zirkovan-headless: option '--key' needs a value (see --help)\n"}),
    [](const testing::TestParamInfo<CommandCase>& c) { return std::string(c.param.name); });

// Hostile files and numbers given to the two programs: each is refused
// with a message and exit 2 (or, for the time limit, cut off at it), in
// bounded time and memory. "@" in a case stands for its scratch folder.
struct HostileCase {
  const char* name;
  std::string setup;    // shell commands run first, in the scratch folder
  std::string command;  // the program's run, from the scratch folder
  int status;
  std::string err;  // a part of standard error
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Placed(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
  return text;
}

class HostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, RefusedInBoundedTimeAndMemory) {
  const HostileCase& c = GetParam();
  const zk_test::TempDir scratch;
  const std::string folder = scratch.Path();
  ASSERT_EQ(std::system(("cd " + folder + " && " + Placed(c.setup, folder)).c_str()), 0);
  // A reader without a bound would take gigabytes; here it fails instead.
#if defined(__SANITIZE_ADDRESS__)
  const std::string memory;
#else
  const std::string memory = "ulimit -v 4000000; ";
#endif
  const Outcome o = RunCommand("sh -c '" + memory + "cd " + folder + " && exec timeout -s KILL 60 " +
                               Placed(c.command, folder) + "'");
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.err.find(Placed(c.err, folder)), std::string::npos) << o.err;
}

const std::string kRecordStart = "printf \"zirkovan-input 1\\nstart 12:00:00.00\\nrecord none\\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, HostileInputTest,
    testing::Values(
        HostileCase{"ScriptFolder", "mkdir d", kHeadless + " --script d --limit 1s", 2,
                    "cannot read d: not a regular file"},
        HostileCase{"ScriptFifo", "mkfifo f", kHeadless + " --script f --limit 1s", 2,
                    "cannot read f: not a regular file"},
        HostileCase{"ScriptEndless", "true", kHeadless + " --script /dev/zero --limit 1s", 2,
                    "cannot read /dev/zero: not a regular file"},
        HostileCase{"ScriptHuge", "truncate -s 3G big", kHeadless + " --script big --limit 1s", 2,
                    "big:1: the file goes on beyond 64 MB"},
        HostileCase{"ScriptLongLine", "head -c 10000 /dev/zero | tr \"\\0\" x >long",
                    kHeadless + " --script long --limit 1s", 2, "long:1: longer than 4096 bytes"},
        HostileCase{"ScriptTickTooLarge", kRecordStart + "key 3000000000000000 13 28\\n\" >r",
                    kHeadless + " --script r --dir @ --limit 1s", 2,
                    "r: line 4: expected a tick number up to 4294967296"},
        HostileCase{"ScriptLastTickKeepsTheLimit", kRecordStart + "key 4294967296 13 28\\n\" >r",
                    kHeadless + " --script r --dir @ --limit 10s", 124, "time limit reached at 10000 ms"},
        HostileCase{"HoldTooLong", "true", kHeadless + " --hold 5s:1932515751338s --limit 1932515751338s", 2,
                    "time '5s:1932515751338s' is too large (at most 11792260s)"},
        HostileCase{"ReplayFifo", "mkfifo f", kGame + " --replay f", 2,
                    "cannot read @/f: not a regular file"},
        HostileCase{"ReplayEndless", "true", kGame + " --replay /dev/zero", 2,
                    "cannot read /dev/zero: not a regular file"},
        HostileCase{"ReplayHuge", "truncate -s 3G big", kGame + " --replay big", 2,
                    "@/big: line 1: the file goes on beyond 64 MB"},
        HostileCase{"ReplayLongLine", kRecordStart + "#\" >r && head -c 10000 /dev/zero | tr \"\\0\" x >>r",
                    kGame + " --replay r", 2, "@/r: line 4: longer than 4096 bytes"},
        HostileCase{"ReplayTickTooLarge", kRecordStart + "key 9223372036854775808 13 28\\n\" >r",
                    kGame + " --replay r", 2, "@/r: line 4: expected a tick number up to 4294967296"},
        // A relative path from a folder deleted since: no path can be made.
        HostileCase{"DirFromDeletedFolder", "mkdir gone",
                    "sh -c \"cd gone && rmdir ../gone && exec " + kGame + " --dir rel\"", 2,
                    "zirkovan: cannot use 'rel' for '--dir': the current folder is gone"},
        HostileCase{"ReplayFromDeletedFolder", "mkdir gone",
                    "sh -c \"cd gone && rmdir ../gone && exec " + kGame + " --replay old.rec\"", 2,
                    "zirkovan: cannot use 'old.rec' for '--replay': the current folder is gone"}),
    [](const testing::TestParamInfo<HostileCase>& c) { return std::string(c.param.name); });

// Every option the runner's help names is one it knows, with or without a
// value.
TEST(HeadlessOptions, EveryOptionInTheHelpIsKnown) {
  const std::string help = RunCommand(kHeadless + " --help").out;
  int checked = 0;
  for (std::size_t at = 0; (at = help.find("\n  --", at)) != std::string::npos; ++checked) {
    at += 3;
    const std::string option = help.substr(at, help.find_first_of(" \n", at) - at);
    const Outcome o = RunCommand(kHeadless + " " + option + " '' --limit 0s");
    EXPECT_EQ(o.err.find("unknown option '" + option + "'"), std::string::npos) << o.err;
  }
  EXPECT_GE(checked, 10);
}

// An ordinary player (nobody) and folders that only root may use.
class PlayerFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the game as another user";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
    fs::create_directories(root_ / "private");
    chmod(root_.c_str(), 0755);
    chmod((root_ / "private").c_str(), 0700);
    // The program itself must be reachable for nobody.
    fs::copy_file(kGame, root_ / "zirkovan");
    chmod((root_ / "zirkovan").c_str(), 0755);
  }
  Outcome AsPlayer(const std::string& environment, const std::string& arguments) {
    return RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups env " + environment + " " +
                      (root_ / "zirkovan").string() + " " + arguments);
  }
  zk_test::TempDir scratch_;
  fs::path root_ = scratch_.Path();
};

TEST_F(PlayerFolderTest, FolderThePlayerMayNotEnter) {
  const std::string folder = (root_ / "private").string();
  const Outcome o = AsPlayer("", "--dir " + folder);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "zirkovan: cannot use the folder '" + folder + "': Permission denied\n");
}

TEST_F(PlayerFolderTest, UserFolderThatCannotBeCreated) {
  const std::string folder = (root_ / "private" / "zirkovan").string();
  const Outcome o = AsPlayer("XDG_DATA_HOME=" + (root_ / "private").string(), "--user-dir");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "zirkovan: cannot use the folder '" + folder + "': Permission denied\n");
}

TEST_F(PlayerFolderTest, UserFolderThatIsReadOnly) {
  fs::create_directories(root_ / "shared" / "zirkovan");
  const std::string folder = (root_ / "shared" / "zirkovan").string();
  const Outcome o = AsPlayer("XDG_DATA_HOME=" + (root_ / "shared").string(), "--user-dir");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "zirkovan: cannot use the folder '" + folder + "': Permission denied\n");
}

}  // namespace
