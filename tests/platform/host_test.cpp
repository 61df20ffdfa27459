// The real front ends' host-side rules that need no display: where the
// screenshot key saves and under which name, and a gamepad as keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/gamepad_keys.hpp"
#include "platform/host/screenshot_place.hpp"
#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;
using pc::host::PadButton;
using pc::host::PadDirection;

// ------------------------------------------------------------ screenshots

class ScratchHome : public ::testing::Test {
 protected:
  // A fatal failure here makes the test body be skipped. Without the check, an empty scratch path
  // would turn "home" and "game" into relative paths, created in whatever directory the tests run
  // from.
  void SetUp() override {
    ASSERT_FALSE(scratch_.Path().empty());
    env_.home = (root_ / "home").string();
    env_.recordFolder = (root_ / "game").string();
    fs::create_directories(env_.home);
    fs::create_directories(env_.recordFolder);
  }
  // Makes the folder if needed and replaces any earlier user-dirs.dirs in it. The stream is a
  // temporary, so it is flushed and closed when the statement ends and the next lookup reads the
  // whole text.
  void WriteUserDirs(const fs::path& configDir, const std::string& text) {
    fs::create_directories(configDir);
    std::ofstream(configDir / "user-dirs.dirs") << text;
  }
  // Must be declared before root_, whose initializer reads it: members are initialized in the
  // order they are declared.
  zk_test::TempDir scratch_;
  fs::path root_ = scratch_.Path();
  pc::host::PlaceEnvironment env_;
};

// The steps build on each other. Each adds one stronger source and leaves the weaker ones in
// place, so every expectation also proves which source wins. Reordering them would lose that.
TEST_F(ScratchHome, ScreenshotFolderFollowsUserDirsThenPicturesThenTheRecordFolder) {
  // Nothing configured, no ~/Pictures: the record folder.
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.recordFolder));
  // ~/Pictures is used when it exists, never made.
  fs::create_directories(fs::path(env_.home) / "Pictures");
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Pictures");
  // The environment's pictures folder is made if missing.
  env_.picturesDir = (root_ / "from-env").string();
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.picturesDir));
  // Nothing in the test makes "from-env", so it can exist only because the lookup above made it.
  // This check has to come after that call.
  EXPECT_TRUE(fs::is_directory(env_.picturesDir));
  // user-dirs.dirs in ~/.config wins, relative to $HOME.
  WriteUserDirs(fs::path(env_.home) / ".config",
                "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Obrazky\"\n");
  // picturesDir is still set here, so the file is shown to beat the environment. The comment and
  // the desktop entry before the pictures line must be passed over.
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), fs::path(env_.home) / "Obrazky");
  // ... and the one in $XDG_CONFIG_HOME instead, when that is set.
  env_.configHome = (root_ / "config").string();
  // The file in ~/.config still names Obrazky, so only a lookup that prefers configHome gives
  // "abs". The absolute path is taken as it stands, without the home folder in front.
  WriteUserDirs(env_.configHome, "XDG_PICTURES_DIR=\"" + (root_ / "abs").string() + "\"\n");
  EXPECT_EQ(pc::host::ScreenshotFolder(env_), root_ / "abs");
}

TEST(UserDirs, PicturesLineReadAsTheFileFormatSays) {
  struct Case {
    const char* text;
    // Empty when the text yields no usable pictures folder.
    std::optional<fs::path> expected;
  };
  // The accepted forms include leading blanks and a last line with no newline. When the entry
  // occurs twice, the later one counts.
  const std::vector<Case> cases = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", fs::path("/home/u/Pictures")},
      {"  XDG_PICTURES_DIR=\"/srv/shots\"", fs::path("/srv/shots")},
      {"XDG_PICTURES_DIR=\"$HOMEPictures\"\n", std::nullopt},  // not under $HOME/
      {"XDG_PICTURES_DIR=\"relative/dir\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", std::nullopt},
      {"# XDG_PICTURES_DIR=\"/commented\"\n", std::nullopt},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", fs::path("/second")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::host::PicturesDirFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

TEST_F(ScratchHome, ScreenshotNamesCarryTheTimeAndNeverOverwrite) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 0 must come out as 2026 and 01.
  // The one-digit fields check the padding with zeros.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  const std::string base = pc::host::ScreenshotBaseName(t);
  EXPECT_EQ(base, "zirkovan-20260102-090507");
  // SetUp has made this folder. An output stream makes no folders, so in a missing one the writes
  // below would fail unnoticed and the first name would stay free.
  const fs::path folder = env_.recordFolder;
  for (const char* expected :
       {"zirkovan-20260102-090507.png", "zirkovan-20260102-090507-2.png", "zirkovan-20260102-090507-3.png"}) {
    // Each pass leaves a file under the name it was given, which forces the next pass on to a new
    // one. The first clash gives -2, not -1.
    const fs::path path = pc::host::FreeScreenshotPath(folder, base);
    EXPECT_EQ(path, folder / expected);
    std::ofstream(path) << "x";
  }
}

// ---------------------------------------------------------------- gamepad

struct Event {
  enum Kind { Press, Release, Stick, Time } kind;
  int a = 0, b = 0;  // the button, or the axis and its value
  // In nanoseconds from the start of the case. A case lists its events in time order, since the
  // test's clock only moves forward.
  std::int64_t at = 0;
};

Event Press(PadButton b, std::int64_t at = 0) {
  return {Event::Press, static_cast<int>(b), 0, at};
}
Event Release(PadButton b, std::int64_t at = 0) {
  return {Event::Release, static_cast<int>(b), 0, at};
}
// Axis 0 is horizontal with right positive, axis 1 vertical with down positive: 30000 on axis 0
// gives R, -24000 on axis 1 gives U.
Event Stick(int axis, int value, std::int64_t at = 0) {
  return {Event::Stick, axis, value, at};
}
Event Time(std::int64_t at) {
  return {Event::Time, 0, 0, at};
}

// The keys as "U D L R E(nter) X(Esc) P".
std::string Spell(const std::vector<pc::Key>& keys) {
  std::string s;
  for (const pc::Key& k : keys) {
    // Arrows have no character, so they are told apart by scan code alone. Every test here
    // compares both codes, and a key that matches none becomes '?', so a wrong key fails the
    // comparison instead of vanishing.
    if (k.ascii == 0 && k.scan == 72)
      s += 'U';
    else if (k.ascii == 0 && k.scan == 80)
      s += 'D';
    else if (k.ascii == 0 && k.scan == 75)
      s += 'L';
    else if (k.ascii == 0 && k.scan == 77)
      s += 'R';
    else if (k.ascii == 13 && k.scan == 0x1C)
      s += 'E';
    else if (k.ascii == 27 && k.scan == 0x01)
      s += 'X';
    else if (k.ascii == 'p' && k.scan == 0x19)
      s += 'P';
    else
      s += '?';
  }
  return s;
}

constexpr std::int64_t kMs = 1'000'000;

struct PadCase {
  const char* name;
  std::vector<Event> events;
  const char* keys;
};
// Named by its name, so the test names stay the same from build to build.
void PrintTo(const PadCase& c, std::ostream* os) {
  *os << c.name;
}

class Gamepad : public ::testing::TestWithParam<PadCase> {};

TEST_P(Gamepad, GivesTheKeysOfAKeyboard) {
  pc::host::PadKeys pad;
  // Set here so that the expected strings rest on these two times and not on the defaults: the
  // delay first, then the interval.
  pad.repeat = {400 * kMs, 50 * kMs};
  std::vector<pc::Key> keys;
  std::int64_t now = 0;
  // The inner loop stops short of the event's own time, so an event comes before a repeat due at
  // that same moment. In StickHeldRepeats the push gives one R, the repeats at 400 and 450 ms two
  // more, and the centring at 460 ms ends it: RRR.
  for (const Event& e : GetParam().events) {
    // Time passes to each event in 1 ms steps, with the repeats due on the way.
    for (; now < e.at; now += kMs) pc::host::RepeatDue(pad, now, keys);
    switch (e.kind) {
      case Event::Press:
        pc::host::PressButton(pad, static_cast<PadButton>(e.a), e.at, keys);
        break;
      case Event::Release:
        pc::host::ReleaseButton(pad, static_cast<PadButton>(e.a), e.at, keys);
        break;
      case Event::Stick:
        pc::host::MoveStick(pad, e.a, e.b, e.at, keys);
        break;
      // Nothing to do: the loop above has already moved the clock. A closing Time event gives
      // unwanted repeats the chance to show up.
      case Event::Time:
        break;
    }
  }
  EXPECT_EQ(Spell(keys), GetParam().keys);
}

// The stick cases pin two thresholds. 15999 gives nothing and 16000 gives a key, but a pushed
// stick still counts as pushed at 11000 and is let go by 9000. So 16000, 15000, 16100 is one push,
// and 16500 after 9000 is a second: DD. In StickTurnsToTheDominantAxis, -14000 on axis 1 changes
// nothing while axis 0 is at -20000, and -24000 turns it to U. In the cases where a direction
// hands back to another, each hold is shorter than 400 ms, so the repeated letter is a fresh key
// and not a repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gamepad,
    ::testing::Values(
        PadCase{"ButtonsOneKeyPerPressNoRepeat",
                {Press(PadButton::A), Press(PadButton::Start), Press(PadButton::B), Press(PadButton::Back),
                 Press(PadButton::X), Press(PadButton::Y), Time(2000 * kMs)},
                "EEXXPP"},
        PadCase{"DpadTapOneKey",
                {Press(PadButton::Left, 0), Release(PadButton::Left, 100 * kMs), Time(2000 * kMs)},
                "L"},
        // 400 ms delay, then every 50 ms: repeats at 400, 450, 500 before the release at 520.
        PadCase{"DpadHeldRepeatsAfterTheDelay",
                {Press(PadButton::Down, 0), Release(PadButton::Down, 520 * kMs), Time(2000 * kMs)},
                "DDDD"},
        PadCase{"DpadLastPressedWinsThenTheOtherAgain",
                {Press(PadButton::Up, 0), Press(PadButton::Right, 100 * kMs),
                 Release(PadButton::Right, 200 * kMs), Release(PadButton::Up, 300 * kMs)},
                "URU"},
        PadCase{"StickInsideTheDeadZoneGivesNothing",
                {Stick(0, 9000), Stick(1, -15000), Stick(0, -15999), Time(2000 * kMs)},
                ""},
        PadCase{"StickPushOneKeyThoughItWobbles",
                {Stick(0, 20000, 0), Stick(0, 12000, 10 * kMs), Stick(0, 25000, 20 * kMs),
                 Stick(0, 11000, 30 * kMs), Stick(0, 0, 40 * kMs), Time(2000 * kMs)},
                "R"},
        PadCase{"StickJitterAtTheThresholdGivesOneKeyPerRealPush",
                {Stick(1, 16000, 0), Stick(1, 15000, 10 * kMs), Stick(1, 16100, 20 * kMs),
                 Stick(1, 9000, 30 * kMs), Stick(1, 16500, 40 * kMs), Stick(1, 0, 50 * kMs)},
                "DD"},
        PadCase{"StickTurnsToTheDominantAxis",
                {Stick(0, -20000, 0), Stick(1, -14000, 10 * kMs), Stick(1, -24000, 20 * kMs),
                 Stick(0, 0, 30 * kMs), Stick(1, 0, 40 * kMs)},
                "LU"},
        PadCase{"StickHeldRepeats", {Stick(0, 30000, 0), Stick(0, 0, 460 * kMs)}, "RRR"},
        PadCase{"DpadOverridesTheStickAndHandsBack",
                {Stick(0, 30000, 0), Press(PadButton::Up, 100 * kMs), Release(PadButton::Up, 200 * kMs),
                 Stick(0, 0, 300 * kMs)},
                "RUR"}),
    [](const ::testing::TestParamInfo<PadCase>& c) { return std::string(c.param.name); });

}  // namespace
