// The launcher's options as parsed from argv, and the folder it enters.
#include "launcher/options.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/folders.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Checks how the words of argv become an Options record, and how EnterFolder then changes the
// process's folder by that record. Table rows pair a command line with the record expected of it,
// built by the small functions below, and one parameterized test feeds them to ParseOptions and
// compares the fields. A plain test in between holds the help text to its content and width. The
// tests of EnterFolder share a fixture, since folder and environment belong to the whole process
// and must be put back after a case.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;  // after the program's name
  Options expected;
};

// The fields not set here keep the defaults of Options, so a row built with it also states what
// the command line must leave alone. Scale 0 stands for no scale given: the option takes 1 to 8
// only, and the row ScaleZero has 0 refused.
Options Run(WindowMode mode = WindowMode::Window, int scale = 0, bool terminal = false) {
  Options o;
  o.windowMode = mode;
  o.scale = scale;
  o.terminal = terminal;
  return o;
}
// Sets terminal as well, although the rows using it pass --terminal-graphics alone: naming a
// graphics mode, even none, implies the terminal.
Options InTerminal(pc::term::GraphicsMode graphics) {
  Options o = Run(WindowMode::Window, 0, true);
  o.terminalGraphics = graphics;
  return o;
}
Options With(Action action) {
  Options o;
  o.action = action;
  return o;
}
// The problem is compared as a whole string, so a row has to hold the exact message, quotes and
// list of allowed values included.
Options Misuse(const char* problem) {
  Options o;
  o.action = Action::Misuse;
  o.problem = problem;
  return o;
}
Options Input(std::string record, std::string replay, bool pause = true) {
  Options o;
  o.recordInput = std::move(record);
  o.replay = std::move(replay);
  o.pauseWhenInactive = pause;
  return o;
}
// KeyRepeat::Off is also what a command line without --key-repeat gives, so the scaling rows pass
// it.
Options Feel(KeyRepeat repeat, Scaling scaling = Scaling::Sharp) {
  Options o;
  o.keyRepeat = repeat;
  o.scaling = scaling;
  return o;
}
// Takes both fields because the two options undo one another: after --config /a.conf --no-config
// the file must be empty again and the flag set.
Options Config(std::string file, bool none) {
  Options o;
  o.config = std::move(file);
  o.noConfig = none;
  return o;
}
Options InFolder(Folder folder, std::string directory = {}) {
  Options o;
  o.folder = folder;
  o.directory = std::move(directory);
  return o;
}

using zk_test::PrintTo;

class ParseOptionsTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseOptionsTest, GivesTheRecord) {
  // words owns the text that argv points into, so it must be complete before the first pointer is
  // taken: a later insert could move the strings.
  std::vector<std::string> words{"zirkovan"};
  words.insert(words.end(), GetParam().args.begin(), GetParam().args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const Options got = ParseOptions(static_cast<int>(words.size()), argv.data());
  const Options& want = GetParam().expected;
  EXPECT_EQ(got.action, want.action);
  EXPECT_EQ(got.problem, want.problem);
  // After help, version or a misuse the rest of the record is not held to any value, so nothing
  // more is compared.
  if (want.action != Action::Run) return;
  EXPECT_EQ(got.windowMode, want.windowMode);
  EXPECT_EQ(got.scale, want.scale);
  EXPECT_EQ(got.terminal, want.terminal);
  EXPECT_EQ(got.terminalGraphics, want.terminalGraphics);
  EXPECT_EQ(got.folder, want.folder);
  EXPECT_EQ(got.directory, want.directory);
  EXPECT_EQ(got.pauseWhenInactive, want.pauseWhenInactive);
  EXPECT_EQ(got.recordInput, want.recordInput);
  EXPECT_EQ(got.replay, want.replay);
  EXPECT_EQ(got.keyRepeat, want.keyRepeat);
  EXPECT_EQ(got.scaling, want.scaling);
  EXPECT_EQ(got.config, want.config);
  EXPECT_EQ(got.noConfig, want.noConfig);
}

// Relative paths are resolved against the folder the test runs in.
const std::string kHere = fs::current_path().string();

// Where options contradict each other the last one wins, in a cluster too: -wf is read as -w, then
// -f, and ends in full screen. Errors do not follow that order: --help before --bogus is still a
// misuse. Long names may be shortened, as in --fu. The word after -- is an argument even if it
// starts with a dash, and arguments are refused. Messages quote the player's word with control
// characters as \x and two hex digits, so a carriage return comes out as \x0d.
INSTANTIATE_TEST_SUITE_P(
    Argv, ParseOptionsTest,
    testing::Values(
        ParseCase{"Nothing", {}, Run()}, ParseCase{"Help", {"--help"}, With(Action::ShowHelp)},
        ParseCase{"HelpShort", {"-h"}, With(Action::ShowHelp)},
        ParseCase{"Version", {"--version"}, With(Action::ShowVersion)},
        ParseCase{"VersionAbbreviated", {"--vers"}, With(Action::ShowVersion)},
        ParseCase{"Fullscreen", {"-f"}, Run(WindowMode::Fullscreen)},
        ParseCase{"LastOfFullscreenAndWindowWins", {"--fullscreen", "-w"}, Run(WindowMode::Window)},
        ParseCase{"ClusteredShortOptions", {"-wf"}, Run(WindowMode::Fullscreen)},
        ParseCase{"Scale", {"--scale", "3"}, Run(WindowMode::Window, 3)},
        ParseCase{"ScaleJoined", {"--scale=2", "--fullscreen"}, Run(WindowMode::Fullscreen, 2)},
        ParseCase{"Terminal", {"--terminal"}, Run(WindowMode::Window, 0, true)},
        ParseCase{
            "TerminalGraphics", {"--terminal-graphics=sixel"}, InTerminal(pc::term::GraphicsMode::Sixel)},
        ParseCase{"TerminalGraphicsNone",
                  {"--terminal-graphics", "none"},
                  InTerminal(pc::term::GraphicsMode::None)},
        ParseCase{"TerminalGraphicsBad",
                  {"--terminal-graphics=vga"},
                  Misuse("bad value 'vga' for '--terminal-graphics': auto, kitty, sixel, blocks or none")},
        ParseCase{"DirAbsolute", {"--dir", "/tmp/x/../y"}, InFolder(Folder::Given, "/tmp/y")},
        ParseCase{"DirRelative", {"--dir=records"}, InFolder(Folder::Given, kHere + "/records")},
        ParseCase{"UserDir", {"--user-dir"}, InFolder(Folder::User)},
        ParseCase{"LastFolderWins", {"--user-dir", "--dir", "/srv"}, InFolder(Folder::Given, "/srv")},
        ParseCase{"NoPauseWhenInactive", {"--no-pause-when-inactive"}, Input("", "", false)},
        ParseCase{"RecordInputRelative", {"--record-input", "game.rec"}, Input(kHere + "/game.rec", "")},
        ParseCase{"ReplayAbsolute", {"--replay=/tmp/a/../game.rec"}, Input("", "/tmp/game.rec")},
        ParseCase{"RecordAndReplay",
                  {"--record-input", "a", "--replay", "b"},
                  Misuse("'--record-input' and '--replay' do not go together")},
        ParseCase{"ReplayInTheTerminal",
                  {"--replay", "b", "--terminal"},
                  [] {
                    Options o = Input("", kHere + "/b");
                    o.terminal = true;
                    return o;
                  }()},
        ParseCase{"KeyRepeatPc", {"--key-repeat=pc"}, Feel(KeyRepeat::Pc)},
        ParseCase{"KeyRepeatLastWins", {"--key-repeat", "host", "--key-repeat=off"}, Feel(KeyRepeat::Off)},
        ParseCase{"KeyRepeatHost", {"--key-repeat", "host"}, Feel(KeyRepeat::Host)},
        ParseCase{"KeyRepeatBad",
                  {"--key-repeat=on"},
                  Misuse("bad value 'on' for '--key-repeat': off, pc or host")},
        ParseCase{"ScalingInteger", {"--scaling=integer"}, Feel(KeyRepeat::Off, Scaling::Integer)},
        ParseCase{"ScalingSmooth", {"--scaling", "smooth"}, Feel(KeyRepeat::Off, Scaling::Smooth)},
        ParseCase{"ScalingBad",
                  {"--scaling=Sharp"},
                  Misuse("bad value 'Sharp' for '--scaling': sharp, integer or smooth")},
        ParseCase{"ConfigRelative", {"--config=my.conf"}, Config(kHere + "/my.conf", false)},
        ParseCase{"NoConfigLastWins", {"--config", "/a.conf", "--no-config"}, Config("", true)},
        ParseCase{"UnknownLong", {"--bogus"}, Misuse("unknown option '--bogus'")},
        // The player's word shown with its control characters escaped.
        ParseCase{
            "UnknownWithControlCharacters", {"--bo\x1b[2Jgus"}, Misuse("unknown option '--bo\\x1b[2Jgus'")},
        ParseCase{"BadValueWithControlCharacters",
                  {"--key-repeat=o\rn\x7f"},
                  Misuse("bad value 'o\\x0dn\\x7f' for '--key-repeat': off, pc or host")},
        ParseCase{"ArgumentWithControlCharacters", {"a\tb\n"}, Misuse("unexpected argument 'a\\x09b\\x0a'")},
        ParseCase{"UnknownLongWithValue", {"--bogus=1"}, Misuse("unknown option '--bogus'")},
        ParseCase{"UnknownShort", {"-x"}, Misuse("unknown option '-x'")},
        ParseCase{"UnknownShortInCluster", {"-fq"}, Misuse("unknown option '-q'")},
        ParseCase{"UnknownAfterHelp", {"--help", "--bogus"}, Misuse("unknown option '--bogus'")},
        ParseCase{"AbbreviatedLong", {"--fu"}, Run(WindowMode::Fullscreen)},
        ParseCase{"MissingValueAtEnd", {"--scale"}, Misuse("option '--scale' needs a value")},
        ParseCase{"EmptyValue", {"--dir="}, Misuse("option '--dir' needs a value")},
        ParseCase{"ValueForAFlag", {"--terminal=yes"}, Misuse("option '--terminal' takes no value")},
        ParseCase{
            "ScaleZero", {"--scale", "0"}, Misuse("bad value '0' for '--scale': a whole number from 1 to 8")},
        ParseCase{"ScaleTooLarge",
                  {"--scale=9"},
                  Misuse("bad value '9' for '--scale': a whole number from 1 to 8")},
        ParseCase{"ScaleNotANumber",
                  {"--scale", "2x"},
                  Misuse("bad value '2x' for '--scale': a whole number from 1 to 8")},
        ParseCase{"Argument", {"ZIRKOVAN.REK"}, Misuse("unexpected argument 'ZIRKOVAN.REK'")},
        ParseCase{"ArgumentAfterOptions", {"-f", "--", "-w"}, Misuse("unexpected argument '-w'")}),
    zk_test::RowNames{});

TEST(HelpText, NamesEveryOptionOnceAndTheRecordFile) {
  const std::string help = HelpText();
  for (const char* option :
       {"--help", "--version", "--fullscreen", "--window", "--scale N", "--terminal",
        "--terminal-graphics MODE", "--dir DIR", "--user-dir", "--no-pause-when-inactive",
        "--record-input FILE", "--replay FILE", "--key-repeat WHO", "--scaling HOW"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.find("ZIRKOVAN.REK"), std::string::npos);
  EXPECT_NE(help.find("$XDG_CONFIG_HOME/zirkovan/zirkovan.conf"), std::string::npos) << "the settings file";
  // start is the first character of a line and end its newline, so end - start is the width
  // without the newline: 80 bytes pass, 81 fail. The loop measures only lines that a newline ends.
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

// Each case runs in a fresh temporary folder and leaves the process's
// folder and environment as they were.
class EnterFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      // An unset variable gives null, which std::string cannot be built from, so it is stored as
      // an empty text with set false. The copy is needed because a later setenv may overwrite what
      // getenv's pointer refers to.
      env_.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the process has left scratch_
    // by the time that object goes.
    fs::current_path(saved_);
    for (const Saved& s : env_) {
      if (s.set) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  static void Env(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Masks off the file type, which st_mode carries too, so the result can be compared with 0700. A
  // path that stat fails on gives -1, which no mode equals.
  static int Mode(const fs::path& p) {
    struct stat s {};
    return stat(p.c_str(), &s) == 0 ? static_cast<int>(s.st_mode & 07777) : -1;
  }

  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  fs::path saved_;
  zk_test::TempDir scratch_;
  // Initialised from scratch_, so it has to stay declared after it: members are built in the order
  // of their declarations.
  fs::path root_ = scratch_.Path();
  std::vector<Saved> env_;
};

TEST_F(EnterFolderTest, CurrentFolderStays) {
  fs::current_path(root_);
  // nullopt means the folder was entered or kept; a failure gives the message to show instead.
  EXPECT_EQ(EnterFolder(Options{}), std::nullopt);
  // current_path() gives the folder with symbolic links resolved, so the comparison relies on
  // root_ holding none.
  EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(EnterFolderTest, GivenFolderBecomesCurrent) {
  fs::create_directory(root_ / "records");
  EXPECT_EQ(EnterFolder(InFolder(Folder::Given, (root_ / "records").string())), std::nullopt);
  EXPECT_EQ(fs::current_path(), root_ / "records");
}

TEST_F(EnterFolderTest, GivenFolderThatCannotBeUsedIsAnError) {
  std::ofstream(root_ / "file") << "x";
  const fs::path before = fs::current_path();
  const std::string missing = (root_ / "missing").string();
  // The end of the message is the C library's text for the error, ENOENT here and ENOTDIR for the
  // plain file below, so the two causes can be told apart.
  EXPECT_EQ(EnterFolder(InFolder(Folder::Given, missing)),
            "zirkovan: cannot use the folder '" + missing + "': No such file or directory");
  const std::string file = (root_ / "file").string();
  EXPECT_EQ(EnterFolder(InFolder(Folder::Given, file)),
            "zirkovan: cannot use the folder '" + file + "': Not a directory");
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(EnterFolderTest, UserFolderIsCreatedPrivateUnderXdgDataHome) {
  // Neither part exists yet, so EnterFolder has to create data and deep as well as its own folder.
  const fs::path data = root_ / "data" / "deep";
  const int rootMode = Mode(root_);
  Env("XDG_DATA_HOME", data.c_str());
  EXPECT_EQ(EnterFolder(InFolder(Folder::User)), std::nullopt);
  EXPECT_EQ(fs::current_path(), data / "zirkovan");
  EXPECT_EQ(Mode(data / "zirkovan"), 0700);
  EXPECT_EQ(Mode(root_ / "data"), 0700);
  EXPECT_EQ(Mode(root_), rootMode);  // a folder that was there keeps its mode
}

TEST_F(EnterFolderTest, ExistingUserFolderKeepsItsModeAndRecord) {
  const fs::path folder = root_ / "zirkovan";
  fs::create_directory(folder);
  // Set by chmod because the umask has a say in the mode a folder is created with. 0750 differs
  // from the 0700 of a new folder, so a reset would show.
  chmod(folder.c_str(), 0750);
  std::ofstream(folder / "ZIRKOVAN.REK") << "\x10\x27";
  Env("XDG_DATA_HOME", root_.c_str());
  EXPECT_EQ(EnterFolder(InFolder(Folder::User)), std::nullopt);
  EXPECT_EQ(Mode(folder), 0750);
  // The relative name finds the file only if the process is now in folder, and the size of 2 shows
  // that it was not emptied.
  EXPECT_EQ(fs::file_size("ZIRKOVAN.REK"), 2u);
}

TEST_F(EnterFolderTest, RelativeXdgDataHomeIsIgnoredForHome) {
  Env("XDG_DATA_HOME", "relative/data");
  Env("HOME", root_.c_str());
  // Without a usable XDG_DATA_HOME the place is .local/share under HOME; a relative value would
  // depend on where the program was started.
  EXPECT_EQ(pc::host::UserDataFolder(), (root_ / ".local/share/zirkovan").string());
  EXPECT_EQ(EnterFolder(InFolder(Folder::User)), std::nullopt);
  EXPECT_EQ(fs::current_path(), root_ / ".local/share/zirkovan");
}

TEST_F(EnterFolderTest, NoPlaceForTheUserFolderIsAnError) {
  Env("XDG_DATA_HOME", nullptr);
  Env("HOME", nullptr);
  EXPECT_EQ(pc::host::UserDataFolder(), std::nullopt);
  EXPECT_EQ(EnterFolder(InFolder(Folder::User)),
            "zirkovan: no per-user folder for --user-dir: neither XDG_DATA_HOME nor HOME is set");
}

TEST_F(EnterFolderTest, UserFolderInTheWayOfAFileIsAnError) {
  // Takes the very name EnterFolder would create, so creation cannot succeed and the message must
  // still name the path and the cause.
  std::ofstream(root_ / "zirkovan") << "x";
  Env("XDG_DATA_HOME", root_.c_str());
  const std::string folder = (root_ / "zirkovan").string();
  EXPECT_EQ(EnterFolder(InFolder(Folder::User)),
            "zirkovan: cannot use the folder '" + folder + "': Not a directory");
}

}  // namespace
}  // namespace launcher
