// The installed programs' command lines as a user sees them: what they print
// and their exit status, for the uses that end before the game starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc_scancodes.hpp"
#include "support/case_names.hpp"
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

using zk_test::PrintTo;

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
                    "zirkovan-headless: option '--key' needs a value (see --help)\n"},
        // The runner reads its options as the game does: a value joined by
        // '=' or in the next word, abbreviations, no value for a flag.
        CommandCase{"HeadlessValueJoined", kHeadless + " --limit=5s", 124, "",
                    "time limit reached at 5000 ms\n", true},
        CommandCase{"HeadlessValueApart", kHeadless + " --limit 5s", 124, "",
                    "time limit reached at 5000 ms\n", true},
        CommandCase{"HeadlessAbbreviated", kHeadless + " --lim=2s --input", 124, "",
                    "time limit reached at 2000 ms\n", true},
        CommandCase{"HeadlessValueForAFlag", kHeadless + " --input-ends=yes", 2, "",
                    "zirkovan-headless: option '--input-ends' takes no value (see --help)\n"},
        CommandCase{"HeadlessEmptyValue", kHeadless + " --dir=", 2, "",
                    "zirkovan-headless: option '--dir' needs a value (see --help)\n"},
        CommandCase{"HeadlessArgument", kHeadless + " now", 2, "",
                    "zirkovan-headless: unexpected argument 'now' (see --help)\n"},
        CommandCase{"HeadlessBadValue", kHeadless + " --display=cga", 2, "",
                    "zirkovan-headless: bad display 'cga' (see --help)\n"}),
    zk_test::RowNames{});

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
    zk_test::RowNames{});

// The option lines of a help text: "  -h, --help  ..." and "      --dir DIR  ...",
// up to the two spaces before the option's help ("-h, --help", "--dir DIR").
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> options;
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = help.substr(start, end - start);
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    const std::size_t from = line.find('-');
    options.push_back(line.substr(from, line.find("  ", from) - from));
  }
  return options;
}

// Every option the runner's help names is one it knows, with or without a
// value.
TEST(HeadlessOptions, EveryOptionInTheHelpIsKnown) {
  const std::vector<std::string> options = HelpOptions(RunCommand(kHeadless + " --help").out);
  for (const std::string& line : options) {
    const std::string option =
        line.substr(line.rfind("--"), line.find(' ', line.rfind("--")) - line.rfind("--"));
    const Outcome o = RunCommand(kHeadless + " " + option + " '' --limit 0s");
    EXPECT_EQ(o.err.find("unknown option"), std::string::npos) << o.err;
  }
  EXPECT_GE(options.size(), 10u);
}

// The runner's manual gives the largest time the runner takes, as the
// runner itself says it.
TEST(HeadlessOptions, TheManualGivesTheRealTimeBound) {
  const std::string said = RunCommand(kHeadless + " --limit 999999999999s").err;
  const std::size_t at = said.find("(at most ");
  ASSERT_NE(at, std::string::npos) << said;
  const std::string bound = said.substr(at + 9, said.find(')', at) - at - 9);
  const std::string manual = zk_test::ReadText(fs::path(ZK_BINARY_DIR) / "data/zirkovan-headless.6");
  EXPECT_NE(manual.find("A time beyond " + bound + ", in any option, is refused"), std::string::npos)
      << bound;
}

// The options section of a help text: from "Options:" to the blank line.
std::string HelpOptionsSection(const std::string& help) {
  const std::size_t from = help.find("Options:\n") + 9;
  return help.substr(from, help.find("\n\n", from) + 1 - from);
}

// The README's block that starts with the line `first`: the lines after it,
// up to the closing fence.
std::string ReadmeBlock(const std::string& readme, const std::string& first) {
  const std::size_t start = readme.find("```\n" + first + "\n");
  if (start == std::string::npos) return "(no block starting with " + first + ")";
  const std::size_t from = start + 4 + first.size() + 1;
  return readme.substr(from, readme.find("```", from) - from);
}

// The options a man page's OPTIONS section lists: the line after each .TP,
// with the fonts and escapes taken out ("-h, --help", "--scale N").
std::vector<std::string> ManOptions(const std::string& page) {
  std::vector<std::string> options;
  const std::size_t section = page.find("\n.SH OPTIONS\n");
  const std::size_t end = page.find("\n.SH ", section + 1);
  for (std::size_t at = section; (at = page.find("\n.TP\n", at)) < end;) {
    at += 5;
    const std::string line = page.substr(at, page.find('\n', at) - at);
    const std::size_t space = line.find(' ');
    const bool alternating = line.substr(0, space).size() == 3;  // .BR, .BI: the words joined
    std::string words, option;
    bool quoted = false;
    for (std::size_t i = space + 1; i < line.size(); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else if (line[i] == ' ' && !quoted) {
        if (!alternating) option += ' ';
      } else if (line.compare(i, 2, "\\-") == 0) {
        option += '-';
        ++i;
      } else {
        option += line[i] == '=' ? ' ' : line[i];
      }
    }
    options.push_back(option);
  }
  return options;
}

// The README and the man pages list the options each program's table gives
// its help text, in the same order, so neither can drift from the code.
TEST(OptionDocs, ReadmeAndManPagesListWhatTheHelpSays) {
  const std::string readme = zk_test::ReadText(fs::path(ZK_SOURCE_DIR) / "README.md");
  struct Program {
    std::string path, usage, manPage;
  };
  for (const Program& p :
       {Program{kGame, "zirkovan [OPTION]...", "data/man/zirkovan.6.in"},
        Program{kHeadless, "zirkovan-headless [options]", "data/man/zirkovan-headless.6.in"}}) {
    SCOPED_TRACE(p.usage);
    const std::string help = RunCommand(p.path + " --help").out;
    EXPECT_EQ(ReadmeBlock(readme, p.usage), HelpOptionsSection(help));
    EXPECT_EQ(ManOptions(zk_test::ReadText(fs::path(ZK_SOURCE_DIR) / p.manPage)), HelpOptions(help));
  }
  // The runner's key names for the cursor keys, as the shared table lists them.
  std::string names, quoted;
  for (const pc::scan::CursorKeyCodes& key : pc::scan::kCursorKeys) {
    names += std::string(names.empty() ? "(" : ", ") + std::string(key.name);
    quoted += std::string(quoted.empty() ? "(`" : ", `") + std::string(key.name) + "`";
  }
  auto oneLine = [](std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  EXPECT_NE(oneLine(RunCommand(kHeadless + " --help").out).find(names + ")"), std::string::npos) << names;
  EXPECT_NE(oneLine(zk_test::ReadText(fs::path(ZK_SOURCE_DIR) / "data/man/zirkovan-headless.6.in"))
                .find(names + ")"),
            std::string::npos)
      << names;
  EXPECT_NE(oneLine(readme).find(quoted + ")"), std::string::npos) << quoted;
}

// The shipped example is what a new player's --print-settings writes.
TEST(SettingsDocs, TheExampleIsPrintSettingsWithNoConfig) {
  const Outcome o = RunCommand(kGame + " --print-settings --no-config");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, zk_test::ReadText(fs::path(ZK_SOURCE_DIR) / "docs/zirkovan.conf.example"))
      << "scripts/settings_docs.sh writes it anew";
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

// --dir to a folder where no record could be saved is said once, and the
// game plays on (here until its time is up); where one could, nothing is said.
TEST_F(PlayerFolderTest, FolderWhereNoRecordCanBeSavedIsNoted) {
  fs::create_directories(root_ / "shared");
  fs::create_directories(root_ / "readonly");
  std::ofstream(root_ / "readonly" / "ZIRKOVAN.REK") << "2";
  chmod((root_ / "readonly" / "ZIRKOVAN.REK").c_str(), 0444);
  fs::create_directories(root_ / "open");
  chmod((root_ / "open").c_str(), 0777);
  for (const char* folder : {"shared", "readonly", "open"}) {
    const std::string path = (root_ / folder).string();
    const Outcome o = AsPlayer("-u DISPLAY -u WAYLAND_DISPLAY timeout 2", "--dir " + path + " </dev/null");
    EXPECT_EQ(o.status, 124) << folder << ": " << o.err;
    const std::string note = "zirkovan: note: the record cannot be saved in '" + path +
                             "' (ZIRKOVAN.REK there is read-only, or missing where no file can be made); "
                             "the game plays on\n";
    EXPECT_EQ(o.err, std::string(folder) == "open" ? "" : note) << folder;
  }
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
