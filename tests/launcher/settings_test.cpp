// The settings file: what its contents do to the options, which lines are
// refused and how, and the file as the bounded reader finds it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/settings_file.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"

namespace launcher {
namespace {

using zk_test::PrintTo;

// The options a file's contents give, the command line `args` over them.
Options From(const std::string& contents, std::vector<std::string> args = {}) {
  // The path is only a name here; nothing is opened. It gives relative folders their base, so dir
  // = ../records becomes /home/p/.config/records, and it is what messages and origins quote.
  const Settings settings = ReadSettingsText(contents, "/home/p/.config/zirkovan/zirkovan.conf");
  // EXPECT, since gtest's ASSERT returns without a value and cannot stand in a function that
  // returns Options. A refused text thus fails the test but still goes on to the parsing.
  EXPECT_EQ(settings.problem, "");
  std::vector<std::string> words = {"zirkovan"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return ParseOptionsOver(settings, static_cast<int>(words.size()), argv.data());
}

// What the options say, in short.
std::string Effect(const Options& o) {
  // Only what differs from a default adds a word, and in the order of this code, not of the file
  // or the command line. Expected strings in the tables have to keep that order.
  std::string s;
  // Any action but Run ends here, help and version included, so a test of those looks at action
  // itself.
  if (o.action != Action::Run) return "misuse: " + o.problem;
  if (o.windowMode == WindowMode::Fullscreen) s += "fullscreen ";
  if (o.scale != 0) s += "scale " + std::to_string(o.scale) + " ";
  if (o.scaling == Scaling::Integer) s += "integer ";
  if (o.scaling == Scaling::Smooth) s += "smooth ";
  if (o.keyRepeat == KeyRepeat::Pc) s += "repeat-pc ";
  if (o.keyRepeat == KeyRepeat::Host) s += "repeat-host ";
  if (o.terminal) s += "terminal ";
  // Only Blocks has a word here. A row that tests another mode needs one added first, or the mode
  // would go unseen.
  if (o.terminalGraphics == pc::term::GraphicsMode::Blocks) s += "blocks ";
  if (!o.pauseWhenInactive) s += "no-pause ";
  if (o.folder == Folder::User) s += "user-dir ";
  if (o.folder == Folder::Given) s += "dir " + o.directory + " ";
  // One index serves both o.keys and kGameKeyNames, so the two must keep the same order. An empty
  // list adds nothing, which is why keys-esc = none leaves no trace in the effect.
  for (std::size_t g = 0; g < o.keys.size(); ++g) {
    if (!o.keys[g].empty()) {
      s += "keys-" + std::string(pc::shared::kGameKeyNames[g]) + " " + pc::shared::KeyListText(o.keys[g]) +
           " ";
    }
  }
  // Each word brought its own space, so the last one is cut: "scale 2 " of eight characters
  // becomes "scale 2". With no words at all, "defaults" keeps the expected text from being empty.
  return s.empty() ? "defaults" : s.substr(0, s.size() - 1);
}

struct EffectCase {
  const char* name;
  std::string contents;
  std::vector<std::string> args;
  const char* effect;
};

class SettingsEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(SettingsEffect, GivesTheOptions) {
  EXPECT_EQ(Effect(From(GetParam().contents, GetParam().args)), GetParam().effect);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, SettingsEffect,
    ::testing::Values(
        EffectCase{"Empty", "", {}, "defaults"},
        EffectCase{"CommentsAndBlankLines", "# all default\n\n   \t\n  # indented\n", {}, "defaults"},
        EffectCase{"EveryKindOfSetting",
                   "fullscreen = yes\nscale = 2\nscaling = integer\nkey-repeat = pc\n"
                   "pause-when-inactive = no\nterminal-graphics = blocks\n",
                   {},
                   "fullscreen scale 2 integer repeat-pc terminal blocks no-pause"},
        EffectCase{"SpacesTabsCrLfAndTrailingComments",
                   "\tscaling=smooth\r\nkey-repeat   =   host   # the system's\r\n",
                   {},
                   "smooth repeat-host"},
        EffectCase{"NoMeansTheOpposite", "fullscreen = no\n", {"-f", "--window"}, "defaults"},
        EffectCase{"WindowNoIsFullscreen", "window = no\n", {}, "fullscreen"},
        EffectCase{"NoPauseWhenInactive", "no-pause-when-inactive = yes\n", {}, "no-pause"},
        EffectCase{"PauseWhenInactiveYesIsTheDefault", "pause-when-inactive = yes\n", {}, "defaults"},
        EffectCase{"AFolderRelativeToTheFile", "dir = ../records\n", {}, "dir /home/p/.config/records"},
        EffectCase{"UserDir", "user-dir = yes\n", {}, "user-dir"},
        EffectCase{"NoNewlineAtTheEnd", "scaling = integer", {}, "integer"},
        EffectCase{"TheCommandLineWins",
                   "scaling = integer\nscale = 2\nkey-repeat = pc\n",
                   {"--scaling=smooth", "--key-repeat", "off"},
                   "scale 2 smooth"},
        EffectCase{"TheCommandLineWinsOverFullscreen", "fullscreen = yes\n", {"--window"}, "defaults"},
        EffectCase{"KeysAnyCaseAndSpacing",
                   "keys-up = w,kp_8\nkeys-down=S , KP_2\nkeys-pause = space\nkeys-esc = none\n",
                   {},
                   "keys-up W, KP_8 keys-down S, KP_2 keys-pause SPACE"},
        EffectCase{"KeysFromTheCommandLineReplaceTheFiles",
                   "keys-up = W\nkeys-enter = PAD_X\n",
                   {"--keys-up=I", "--keys-down", "W"},
                   "keys-up I keys-down W keys-enter PAD_X"},
        // As Windows' editors and PowerShell write files.
        EffectCase{
            "Utf8WithByteOrderMark", "\xEF\xBB\xBFscale = 2\r\nscaling = smooth\r\n", {}, "scale 2 smooth"},
        EffectCase{"Utf16LittleEndian",
                   std::string("\xFF\xFEs\0c\0a\0l\0e\0=\0"
                               "2\0\r\0\n\0",
                               20),
                   {},
                   "scale 2"},
        EffectCase{"Utf16BigEndian",
                   std::string("\xFE\xFF\0s\0c\0a\0l\0e\0=\0"
                               "3\0\n",
                               18),
                   {},
                   "scale 3"}),
    zk_test::RowNames{});

struct ErrorCase {
  const char* name;
  std::string contents;
  const char* problem;  // after "FILE:"
};

class SettingsError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SettingsError, IsOneMessageWithTheFileAndLine) {
  const Settings settings = ReadSettingsText(GetParam().contents, "/etc/z.conf");
  // A row's text starts with a colon where the error belongs to the whole file and has no line
  // number; the row then brings its own colon. "3: unknown setting" becomes "/etc/z.conf:3:
  // unknown setting", while ": UTF-16 with" is added straight to the path.
  EXPECT_EQ(settings.problem,
            std::string("/etc/z.conf") + (GetParam().problem[0] == ':' ? "" : ":") + GetParam().problem);
  EXPECT_TRUE(settings.words.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsError,
    ::testing::Values(
        ErrorCase{"UnknownName", "# ok\nscale = 2\ncolour = red\n", "3: unknown setting 'colour'"},
        ErrorCase{"NoEquals", "fullscreen\n", "1: not 'name = value'"},
        ErrorCase{"NoName", " = 2\n", "1: not 'name = value'"},
        ErrorCase{"NameWithSpace", "full screen = yes\n", "1: not 'name = value'"},
        ErrorCase{"Uppercase", "Scale = 2\n", "1: unknown setting 'Scale' (names are lower case: scale)"},
        ErrorCase{"UppercaseUnknown", "Colour = red\n", "1: unknown setting 'Colour'"},
        ErrorCase{"GivenTwice", "scale = 2\n# again\nscale = 3\n",
                  "3: 'scale' is given twice, on lines 1 and 3"},
        ErrorCase{"TwiceUnderTwoNames", "\nfullscreen = yes\nwindow = yes\n",
                  "3: 'fullscreen' and 'window' set the same, on lines 2 and 3"},
        ErrorCase{"TwiceAsANoThatChangesNothing", "terminal = no\nterminal = yes\n",
                  "2: 'terminal' is given twice, on lines 1 and 2"},
        ErrorCase{"AKeyForTwoGameKeys", "keys-up = W, KP_8\n\nkeys-left = A, kp_8\n",
                  "3: 'KP_8' is given to keys-left here and to keys-up on line 1"},
        ErrorCase{"AKeyTwiceInALine", "keys-up = W, w\n", "1: bad value 'W, w' for 'keys-up': 'w' twice"},
        ErrorCase{"TheGamesOwnKey", "keys-esc = P\n",
                  "1: bad value 'P' for 'keys-esc': 'P' is the game's own key, which cannot be given"},
        ErrorCase{
            "TheProgramsOwnKey", "keys-pause = f11\n",
            "1: bad value 'f11' for 'keys-pause': 'f11' is the program's full-screen key, which cannot be "
            "given"},
        ErrorCase{
            "TheBreakKey", "keys-esc = Pause\n",
            "1: bad value 'Pause' for 'keys-esc': 'Pause' is the program's break key, which cannot be given"},
        ErrorCase{"NoSuchKey", "keys-up = Wü\n",
                  "1: bad value 'Wü' for 'keys-up': 'Wü' is no key name (see the manual's KEY NAMES)"},
        ErrorCase{"AnEmptyName", "keys-up = W,,A\n",
                  "1: bad value 'W,,A' for 'keys-up': key names apart by commas (W, KP_8), or none"},
        ErrorCase{"Utf16OddLength", "\xFF\xFEs\0c", ": UTF-16 with an odd number of bytes"},
        ErrorCase{"Utf16LoneSurrogate", std::string("\xFF\xFEs\0c\0a\0l\0e\0=\0\0\xD8", 16),
                  "1: bad value '\xEF\xBF\xBD' for 'scale': a whole number from 1 to 8"},
        ErrorCase{"NoValue", "scale =\n", "1: no value for 'scale'"},
        ErrorCase{"BadNumber", "\nscale = 9\n", "2: bad value '9' for 'scale': a whole number from 1 to 8"},
        ErrorCase{"BadWord", "key-repeat = on\n", "1: bad value 'on' for 'key-repeat': off, pc or host"},
        ErrorCase{"FlagNotYesOrNo", "fullscreen = 1\n", "1: bad value '1' for 'fullscreen': yes or no"},
        ErrorCase{"OptionsOfOneRunOnly", "replay = a.rec\n",
                  "1: 'replay' is for the command line, not the settings file"},
        ErrorCase{"ConfigInTheFile", "config = other.conf\n",
                  "1: 'config' is for the command line, not the settings file"},
        ErrorCase{"DashedName", "--scale = 2\n", "1: unknown setting '--scale'"},
        ErrorCase{"ControlCharacter", "scale = \x1b[2\n", "1: a control character in the line"}),
    zk_test::RowNames{});

// The shipped example, copied into place, changes nothing.
TEST(SettingsExample, TheDocumentedExampleIsTheDefaults) {
  const std::string text = zk_test::ReadText(ZK_SOURCE_DIR "/docs/zirkovan.conf.example");
  // An empty text also has the effect "defaults", so without this check an empty example would
  // pass and prove nothing.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(Effect(From(text)), "defaults");
  // A line that is active but repeats a default would pass the check above; an empty origin shows
  // that no setting was given at all.
  EXPECT_TRUE(From(text).origin.empty());
}

// The README's list of settings and the man page's FILES are the table's.
TEST(SettingsDocs, TheReadmeAndManPageListEverySetting) {
  std::string list;
  for (const SettingDoc& doc : SettingDocs()) {
    list += "- `" + std::string(doc.name) + "`, by default " + std::string(doc.byDefault) + ": " +
            std::string(doc.comment) + "\n";
  }
  const std::string readme = zk_test::ReadText(ZK_SOURCE_DIR "/README.md");
  // The blank line looked for after the list closes it, so a setting the README lists beyond the
  // table's fails as well as a missing one.
  EXPECT_NE(readme.find("The settings:\n\n" + list + "\n"), std::string::npos)
      << list << "(scripts/settings_docs.sh writes the lists anew)";
  const std::string page = zk_test::ReadText(ZK_SOURCE_DIR "/data/man/zirkovan.6.in");
  const std::size_t files = page.find("\n.SH FILES\n");
  // The search for the next heading starts one past files, or it would find the FILES heading
  // again. If none follows, npos - files is more than what is left and substr takes the rest of
  // the page.
  const std::string section = page.substr(files, page.find("\n.SH ", files + 1) - files);
  auto roff = [](std::string_view text) {
    std::string out;
    // In roff a minus is written \-, so key-repeat stands in the page as key\-repeat.
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const SettingDoc& doc : SettingDocs()) {
    std::string comment = roff(doc.comment);
    comment[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(comment[0])));
    EXPECT_NE(section.find(".B " + roff(doc.name) + "\n" + comment + "; by default\n"), std::string::npos)
        << doc.name << " (scripts/settings_docs.sh writes the lists anew)";
  }
}

// The manual's OPTIONS are made from the table, as the help is.
TEST(SettingsDocs, TheManPagesOptionsAreTheTables) {
  const std::string page = zk_test::ReadText(ZK_SOURCE_DIR "/data/man/zirkovan.6.in");
  const std::size_t at = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of the heading as searched for: two newlines, .SH, a space and OPTIONS. from
  // is thus the first character of the body.
  const std::size_t from = at + 13;
  // The + 1 keeps the newline that ends the last body line, since find stops on it. If no heading
  // follows, npos + 1 wraps to 0 and the count to a huge number, which substr cuts at the page's
  // end.
  EXPECT_EQ(page.substr(from, page.find("\n.SH ", from) + 1 - from), ManualOptions())
      << "scripts/settings_docs.sh writes them anew";
}

// The manual lists the key names the settings take, all of them.
TEST(SettingsDocs, TheManPageListsEveryKeyName) {
  const std::string page = zk_test::ReadText(ZK_SOURCE_DIR "/data/man/zirkovan.6.in");
  const std::size_t at = page.find("\n.SH KEY NAMES\n");
  ASSERT_NE(at, std::string::npos);
  std::string names;
  for (const pc::shared::KeyName& key : pc::shared::kKeyNames) {
    names += std::string(names.empty() ? "" : ", ") + std::string(key.name);
  }
  EXPECT_NE(page.find("in any case:\n" + names + ".\n", at), std::string::npos) << names;
}

// What --print-settings writes reads back as the same settings, each active
// line saying where it came from, every other one at its default.
TEST(PrintedSettings, ReadBackGiveTheSameAndSayWhereEachCameFrom) {
  const Options given =
      From("scaling = integer\n\ndir = ../records\nterminal = no\nkeys-up = w, kp_8\n", {"--scale=3", "-f"});
  const std::string printed = SettingsText(given);
  EXPECT_NE(printed.find("\nscaling = integer  # from /home/p/.config/zirkovan/zirkovan.conf:1\n"),
            std::string::npos)
      << printed;
  // no is the default for terminal, yet the line stays active because it was given.
  EXPECT_NE(printed.find("\nterminal = no  # from /home/p/.config/zirkovan/zirkovan.conf:4\n"),
            std::string::npos);
  EXPECT_NE(printed.find("\nscale = 3  # from the command line\n"), std::string::npos);
  EXPECT_NE(printed.find("\nfullscreen = yes  # from the command line\n"), std::string::npos);
  EXPECT_NE(printed.find("\n#key-repeat = off\n"), std::string::npos);
  EXPECT_NE(printed.find("\n#user-dir = no\n"), std::string::npos);
  const Options again = From(printed);
  EXPECT_EQ(Effect(again), Effect(given));
  // The comparison above would also pass if both sides were wrong alike; this one fixes the value.
  EXPECT_EQ(Effect(again), "fullscreen scale 3 integer dir /home/p/.config/records keys-up W, KP_8");
  EXPECT_NE(printed.find("\nkeys-up = W, KP_8  # from /home/p/.config/zirkovan/zirkovan.conf:5\n"),
            std::string::npos);
  // Every setting is there, with its comment on one line.
  for (const SettingDoc& doc : SettingDocs()) {
    const std::string name(doc.name);
    const std::size_t at = printed.find("\n# " + std::string(doc.comment) + "\n");
    EXPECT_NE(at, std::string::npos) << name;
    // at is the newline before the comment, so the search from at + 1 finds the one that ends it,
    // and the next character starts the setting's own line.
    const std::size_t line = printed.find('\n', at + 1) + 1;
    EXPECT_TRUE(printed.compare(line, name.size() + 3, name + " = ") == 0 ||
                printed.compare(line, name.size() + 4, "#" + name + " = ") == 0)
        << name;
  }
  // The folder goes with the later of dir and user-dir.
  const std::string later = SettingsText(From("dir = /srv\n", {"--user-dir"}));
  // The file's /srv is gone: --user-dir came later and took the folder, so dir is printed as a
  // default.
  EXPECT_NE(later.find("\n#dir = the current folder\n"), std::string::npos) << later;
  EXPECT_NE(later.find("\nuser-dir = yes  # from the command line\n"), std::string::npos);
}

// A NUL byte cannot pass through the table's C strings: read whole.
TEST(SettingsError, ANulByteIsRefused) {
  // The length is given because a plain literal would end at the NUL: ten bytes for the first line
  // and eight for x, NUL, y = 1 and its newline make 18.
  const Settings settings = ReadSettingsText(std::string_view("scale = 2\nx\0y = 1\n", 18), "/z.conf");
  EXPECT_EQ(settings.problem, "/z.conf:2: a NUL byte in the line");
  EXPECT_TRUE(settings.words.empty()) << "nothing of a refused file, not even its good lines";
}

// The file as the bounded reader finds it; the whole start with it.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr ? value : "", value != nullptr});
    }
    // Points the usual place into a temporary folder, so the settings of whoever runs the tests
    // are neither read nor overwritten.
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    mkdir((dir_.Path() + "/zirkovan").c_str(), 0700);
  }
  void TearDown() override {
    for (const auto& [name, value, set] : saved_) {
      if (set)
        setenv(name.c_str(), value.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  std::string Usual() const { return dir_.Path() + "/zirkovan/zirkovan.conf"; }
  Options Start(std::vector<std::string> args) {
    // The program's name goes in before the pointers are taken, since inserting moves the strings.
    args.insert(args.begin(), "zirkovan");
    std::vector<char*> argv;
    for (std::string& w : args) argv.push_back(w.data());
    argv.push_back(nullptr);
    return ParseCommandLineAndSettings(static_cast<int>(args.size()), argv.data());
  }

  zk_test::TempDir dir_;
  struct Saved {
    std::string name, value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST_F(SettingsFile, TheUsualPlaceFollowsXdgConfigHomeThenHome) {
  EXPECT_EQ(DefaultSettingsFile(), Usual());
  setenv("XDG_CONFIG_HOME", "relative/folder", 1);  // ignored, as the rules say
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(DefaultSettingsFile(), "/home/p/.config/zirkovan/zirkovan.conf");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(DefaultSettingsFile(), std::nullopt);
}

TEST_F(SettingsFile, IsReadUnlessToldNotToAndAnotherCanBeNamed) {
  Write(Usual(), "scaling = integer\n");
  const std::string other = dir_.Path() + "/other.conf";
  Write(other, "key-repeat = host\n");
  EXPECT_EQ(Effect(Start({})), "integer");
  EXPECT_EQ(Effect(Start({"--scale=3"})), "scale 3 integer");
  EXPECT_EQ(Effect(Start({"--no-config"})), "defaults");
  // The named file is read instead of the usual one, not on top of it, or integer would be in the
  // effect.
  EXPECT_EQ(Effect(Start({"--config", other})), "repeat-host");
  EXPECT_EQ(Effect(Start({"--config", other, "--no-config"})), "defaults");
  EXPECT_EQ(Start({"--help"}).action, Action::ShowHelp);
}

TEST_F(SettingsFile, AMissingUsualFileIsNoneAMissingNamedOneAMisuse) {
  EXPECT_EQ(Effect(Start({})), "defaults");
  // The usual file may be absent, as settings are optional, but a file the player named has to
  // exist.
  const Options o = Start({"--config", dir_.Path() + "/absent.conf"});
  EXPECT_EQ(o.action, Action::Misuse);
  EXPECT_EQ(o.problem, dir_.Path() + "/absent.conf: No such file or directory");
}

TEST_F(SettingsFile, ABadLineIsAMisuseNamingTheFileAndLine) {
  Write(Usual(), "scale = 2\nscaling = crisp\n");
  const Options o = Start({"--scale=1"});
  EXPECT_EQ(o.action, Action::Misuse);
  EXPECT_EQ(o.problem, Usual() + ":2: bad value 'crisp' for 'scaling': sharp, integer or smooth");
  EXPECT_EQ(MisuseText(o), "zirkovan: " + o.problem + "\nTry 'zirkovan --help'.\n");
}

// Of --config and --no-config the last one given counts.
TEST_F(SettingsFile, TheLastOfConfigAndNoConfigCounts) {
  const std::string other = dir_.Path() + "/other.conf";
  Write(Usual(), "scaling = integer\n");
  Write(other, "key-repeat = host\n");
  EXPECT_EQ(Effect(Start({"--no-config", "--config", other})), "repeat-host");
  EXPECT_EQ(Effect(Start({"--config", other, "--no-config"})), "defaults");
  EXPECT_EQ(Effect(Start({"--config", other, "--no-config", "--config", other})), "repeat-host");
}

// A folder from the file that cannot be used names the file and line.
TEST_F(SettingsFile, AnUnusableFolderFromTheFileNamesItsLine) {
  Write(Usual(), "# records\ndir = /nonexistent\n");
  const Options o = Start({});
  // The settings themselves are accepted: whether the folder can be used shows only when
  // EnterFolder tries it.
  ASSERT_EQ(o.action, Action::Run);
  EXPECT_EQ(EnterFolder(o),
            "zirkovan: " + Usual() + ":2: cannot use the folder '/nonexistent': No such file or directory");
  // From the command line, as before.
  EXPECT_EQ(EnterFolder(Start({"--dir=/nonexistent"})),
            "zirkovan: cannot use the folder '/nonexistent': No such file or directory");
}

// The command line may not give a key the file gave another game key.
TEST_F(SettingsFile, AKeyTheFileGaveIsNotGivenAgain) {
  Write(Usual(), "keys-up = W\n");
  const Options o = Start({"--keys-down=w"});
  EXPECT_EQ(o.action, Action::Misuse);
  EXPECT_EQ(o.problem,
            "bad value 'w' for '--keys-down': 'W' is given to keys-up already (" + Usual() + ":1)");
  EXPECT_EQ(Effect(Start({"--keys-up=I", "--keys-down=w"})), "keys-up I keys-down W");
}

TEST_F(SettingsFile, OnlyASmallRegularFileIsRead) {
  mkdir(Usual().c_str(), 0700);  // a folder by the file's name
  EXPECT_EQ(Start({}).problem, Usual() + ": not a regular file");
  rmdir(Usual().c_str());
  // Opening a fifo to read normally waits for a writer, and none comes here: a reader that waited
  // would hang the test.
  ASSERT_EQ(mkfifo(Usual().c_str(), 0600), 0);  // never waited on
  EXPECT_EQ(Start({}).problem, Usual() + ": not a regular file");
  unlink(Usual().c_str());
  // The # signs alone reach the limit and the 11 bytes after them go past it.
  Write(Usual(), std::string(kSettingsFileMaxBytes, '#') + "\nscale = 2\n");
  EXPECT_EQ(Start({}).action, Action::Misuse);
  EXPECT_NE(Start({}).problem.find("larger than"), std::string::npos) << Start({}).problem;
  // 20 bytes less and 11 more give a file 9 bytes under the limit. The long run of # is one
  // comment line, so only scale counts.
  Write(Usual(), std::string(kSettingsFileMaxBytes - 20, '#') + "\nscale = 2\n");
  EXPECT_EQ(Effect(Start({})), "scale 2");
}

}  // namespace
}  // namespace launcher
