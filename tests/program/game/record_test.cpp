// The record file in a scratch directory: loading, the record screen, the
// record check at the end of a game, saving in place, what is no record
// (read-only files, FIFOs, directories, links of other users), and the
// headless runner as an ordinary player in shared folders.
#include "program/game/record.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_harness.hpp"
#include "gtest/gtest.h"
#include "host/host_files.hpp"
#include "program/game/play.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/text_helpers.hpp"
#include "program/timing/console_keys.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

using Bytes = std::vector<std::uint8_t>;
using gametest::ReadBytes;
using gametest::ScratchDir;
using gametest::WriteBytes;

constexpr const char* kName = "ZIRKOVAN.REK";
// The brown panels the big digits stand on; wide numbers run out over the frame.
constexpr gametest::Clip kRecordPanel{165, 110, 455, 290};
constexpr gametest::Clip kNewRecordPanel{210, 110, 410, 290};

struct FileState {
  Bytes bytes;
  ino_t inode;
  timespec modified;
  mode_t mode;
  uid_t owner;
};

// What lies under the name itself (a link is not followed); the bytes of a regular file.
std::optional<FileState> StateOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  const Bytes bytes = S_ISREG(st.st_mode) ? ReadBytes(path).value_or(Bytes{}) : Bytes{};
  return FileState{bytes, st.st_ino, st.st_mtim, st.st_mode, st.st_uid};
}

void ExpectUnchanged(const std::optional<FileState>& before, const std::string& path) {
  ASSERT_TRUE(before.has_value());
  const auto after = StateOf(path);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->bytes, before->bytes);
  EXPECT_EQ(after->inode, before->inode);
  EXPECT_EQ(after->modified.tv_sec, before->modified.tv_sec);
  EXPECT_EQ(after->modified.tv_nsec, before->modified.tv_nsec);
  EXPECT_EQ(after->mode, before->mode);
  EXPECT_EQ(after->owner, before->owner);
}

// Another user than the player and root, for links planted by someone else.
constexpr uid_t kOtherUser = 65533;
constexpr uid_t kPlayer = 65534;

// ------------------------------------------------------------ loading

struct LoadCase {
  const char* name;
  std::optional<Bytes> file = std::nullopt;  // none: no record file
  std::uint16_t best;
};

const std::vector<LoadCase> kLoadCases = {
    {.name = "NoFile", .best = 0},
    {.name = "Empty", .file = Bytes{}, .best = 0},
    {.name = "OneByte", .file = Bytes{0x10}, .best = 0},
    {.name = "LowByteFirst", .file = Bytes{0x10, 0x27}, .best = 10000},
    {.name = "HighBitSet", .file = Bytes{0x00, 0x80}, .best = 32768},
    {.name = "Top", .file = Bytes{0xFF, 0xFF}, .best = 65535},
    {.name = "LongerFileReadByItsFirstTwoBytes", .file = Bytes{0x10, 0x27, 0x99, 0x01, 0x02}, .best = 10000},
};

class RecordLoadTest : public ::testing::TestWithParam<LoadCase> {
 protected:
  ScratchDir dir_;
};

// The record screen reads the file and shows it in yellow at size 6 on the brown panel.
TEST_P(RecordLoadTest, LoadsAndShowsTheRecord) {
  const LoadCase& c = GetParam();
  if (c.file) {
    ASSERT_TRUE(WriteBytes(kName, *c.file));
  }
  BindRecordFile();
  BestScore = 12345;
  LoadRecord();
  EXPECT_EQ(BestScore, c.best);

  pc::HeadlessMachine m;
  // Typed before the screen is complete: dropped. The key at 1 s ends it.
  m.TypeKeyAt(0, pc::KeyChar('x'));
  m.TypeKeyAt(pc::MillisecondsToClocks(1000), pc::KeyChar('y'));
  std::vector<std::uint8_t> screen;
  std::int64_t returnedAt = 0;
  std::size_t keysLeft = 99;
  std::uint8_t brightness = 99;
  const auto result = m.Run([&] {
    gametest::StartGameModules();
    BestScore = 12345;
    ShowRecordScreen();
    screen = gametest::CopyScreen();
    returnedAt = m.NowClocks();
    keysLeft = pc::TypeAheadCount();
    brightness = Brightness;
  });
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(BestScore, c.best);
  const std::string digits(NumberText(c.best).View());
  EXPECT_TRUE(gametest::TextExact(screen, 245, 150, 6, digits, 14, kRecordPanel)) << digits;
  EXPECT_TRUE(gametest::TextDrawn(screen, 175, 240, 2, "Je na tobe, abys", 3));
  EXPECT_TRUE(gametest::TextDrawn(screen, 169, 262, 2, "s tim neco udelal!", 3));
  EXPECT_EQ(gametest::Pixel(156, 101), 14);  // the yellow frame
  EXPECT_EQ(gametest::Pixel(166, 111), 6);   // the brown panel
  EXPECT_EQ(gametest::Pixel(464, 299), 14);
  EXPECT_EQ(gametest::Pixel(454, 289), 6);
  // It waited for the fresh key, dropped it, and faded out in 100 steps.
  EXPECT_GE(returnedAt, pc::MillisecondsToClocks(1000) + gametest::Ticks(99));
  EXPECT_EQ(keysLeft, 0u);
  EXPECT_EQ(brightness, 0);
  // Loading changed nothing on the disk.
  if (c.file) {
    EXPECT_EQ(ReadBytes(kName), *c.file);
  } else {
    EXPECT_FALSE(ReadBytes(kName).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordLoadTest, ::testing::ValuesIn(kLoadCases), zk_test::RowNames{});

TEST(RecordScreen, ReadsAFileReplacedWhileTheProgramRuns) {
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(kName, {0x07, 0x00}));
  pc::HeadlessMachine m;
  m.TypeKeyAt(pc::MillisecondsToClocks(1000), pc::KeyChar('x'));
  m.TypeKeyAt(pc::MillisecondsToClocks(2000), pc::KeyChar('x'));
  std::vector<std::uint8_t> first, second;
  m.Run([&] {
    gametest::StartGameModules();
    ShowRecordScreen();
    first = gametest::CopyScreen();
    // Another copy of the program saves a better record meanwhile.
    ASSERT_TRUE(WriteBytes("other", {0xE8, 0x03}));
    ASSERT_EQ(std::rename("other", kName), 0);
    ApplyPalette(PaletteTable, 100);
    ShowRecordScreen();
    second = gametest::CopyScreen();
  });
  EXPECT_TRUE(gametest::TextExact(first, 245, 150, 6, "7", 14, kRecordPanel));
  EXPECT_TRUE(gametest::TextExact(second, 245, 150, 6, "1000", 14, kRecordPanel));
}

// ------------------------------------------------------ the game's end

struct EndCase {
  const char* name;
  std::optional<Bytes> file = std::nullopt;  // none: no record file
  std::optional<std::uint16_t> startScore = std::nullopt;
  int leaves;  // eaten in a row up from the start cell, then Esc
  std::uint16_t score;
  bool newRecord;
  std::optional<Bytes> fileAfter = std::nullopt;  // when a new record is saved
};

const std::vector<EndCase> kEndCases = {
    {.name = "ScoreZeroWritesNoFile", .leaves = 0, .score = 0, .newRecord = false},
    {.name = "FirstPointCreatesTheFile",
     .leaves = 1,
     .score = 1,
     .newRecord = true,
     .fileAfter = Bytes{1, 0}},
    {.name = "EqualScoreIsNoRecord", .file = Bytes{3, 0}, .leaves = 3, .score = 3, .newRecord = false},
    {.name = "GreaterScoreIsSaved",
     .file = Bytes{3, 0},
     .leaves = 4,
     .score = 4,
     .newRecord = true,
     .fileAfter = Bytes{4, 0}},
    {.name = "EmptyFileCountsAsZero",
     .file = Bytes{},
     .leaves = 1,
     .score = 1,
     .newRecord = true,
     .fileAfter = Bytes{1, 0}},
    {.name = "HighRecordNotBeatenBySmallScore",
     .file = Bytes{0x00, 0x80},
     .leaves = 3,
     .score = 3,
     .newRecord = false},
    {.name = "HighRecordBeatenByGreaterScore",
     .file = Bytes{0x00, 0x80},
     .startScore = 32768,
     .leaves = 1,
     .score = 32769,
     .newRecord = true,
     .fileAfter = Bytes{0x01, 0x80}},
    {.name = "TopRecordNotBeatenByTheTopScore",
     .file = Bytes{0xFF, 0xFF},
     .startScore = 65534,
     .leaves = 2,
     .score = 65535,
     .newRecord = false},
    {.name = "LongerFileIsTwoBytesAfterTheSave",
     .file = Bytes{2, 0, 0xAA, 0xBB, 0xCC},
     .leaves = 3,
     .score = 3,
     .newRecord = true,
     .fileAfter = Bytes{3, 0}},
};

class RecordEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  ScratchDir dir_;
};

// A game eating `leaves` leaves straight up, ended by Esc after that many steps.
gametest::ScriptedGame LeafGame(int leaves, std::optional<std::uint16_t> startScore) {
  gametest::ScriptedGame game;
  for (int k = 0; k < leaves; ++k) game.items.push_back({5, 4 - k, CellKind::Leaf});
  game.keysAfterFrame[leaves > 0 ? leaves - 1 : 0] = {pc::KeyEsc()};
  game.startScore = startScore;
  return game;
}

bool NewRecordBoxShows(const std::vector<std::uint8_t>& s, std::uint16_t score) {
  return s[101 * 640 + 201] == 14 && s[299 * 640 + 419] == 14 && s[111 * 640 + 211] == 6 &&
         s[289 * 640 + 409] == 6 && gametest::TextDrawn(s, 255, 130, 2, "Rekord!", 14) &&
         gametest::TextExact(s, 250, 210, 6, NumberText(score).View(), 14, kNewRecordPanel);
}

TEST_P(RecordEndTest, ComparesTheScoreWithTheStoredRecord) {
  const EndCase& c = GetParam();
  if (c.file) {
    ASSERT_TRUE(WriteBytes(kName, *c.file));
  }
  const auto before = StateOf(kName);
  auto game = LeafGame(c.leaves, c.startScore);
  game.Play();
  ASSERT_FALSE(game.result.timedOut);
  ASSERT_EQ(game.scoreAtGameOver, c.score);
  EXPECT_TRUE(game.result.standardOutput.empty());
  if (c.newRecord) {
    EXPECT_TRUE(NewRecordBoxShows(game.screenAfter, c.score));
    ASSERT_TRUE(c.fileAfter.has_value());
    EXPECT_EQ(ReadBytes(kName), *c.fileAfter);
  } else {
    EXPECT_EQ(gametest::CountColour(game.screenAfter, 200, 100, 420, 300, 14), 0);
    if (c.file) {
      ExpectUnchanged(before, kName);
    } else {
      EXPECT_FALSE(ReadBytes(kName).has_value());
    }
  }
  // Nothing but the record file in the directory.
  const auto names = gametest::DirectoryNames(".");
  EXPECT_EQ(names.size(), (c.file || c.newRecord) ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordEndTest, ::testing::ValuesIn(kEndCases), zk_test::RowNames{});

// ------------------------------------------------------------- saving

Bytes Record(std::uint16_t score) {
  return {static_cast<std::uint8_t>(score & 0xFF), static_cast<std::uint8_t>(score >> 8)};
}

struct CreateCase {
  const char* name;
  mode_t umask;
  mode_t mode;
};

class RecordCreateTest : public ::testing::TestWithParam<CreateCase> {};

// A missing record is created with 0644 less the umask, holding 2 bytes.
TEST_P(RecordCreateTest, CreatesTwoBytes) {
  ScratchDir dir;
  BindRecordFile();
  const mode_t mask = ::umask(GetParam().umask);
  SaveRecord(0x1234);
  ::umask(mask);
  const auto state = StateOf(kName);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->bytes, (Bytes{0x34, 0x12}));
  EXPECT_EQ(state->mode & 07777, GetParam().mode);
  EXPECT_EQ(gametest::DirectoryNames(".").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, RecordCreateTest,
                         ::testing::Values(CreateCase{"Umask022", 022, 0644},
                                           CreateCase{"Umask027", 027, 0640},
                                           CreateCase{"Umask000", 0, 0644}),
                         zk_test::RowNames{});

// The save writes over the file itself: the same inode with its owner,
// permissions and hard links, the new bytes seen through every name.
TEST(RecordSave, SavesInPlaceKeepingOwnerModeAndLinks) {
  ScratchDir dir;
  BindRecordFile();
  ASSERT_TRUE(WriteBytes(kName, {1, 0, 9, 9}));
  ASSERT_EQ(::chmod(kName, 0640), 0);
  ASSERT_EQ(::chown(kName, kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::link(kName, "second-name"), 0);
  const auto before = StateOf(kName);
  SaveRecord(513);
  const auto after = StateOf(kName);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->bytes, (Bytes{1, 2}));
  EXPECT_EQ(after->inode, before->inode);
  EXPECT_EQ(after->mode, before->mode);
  EXPECT_EQ(after->owner, kOtherUser);
  EXPECT_EQ(ReadBytes("second-name"), (Bytes{1, 2}));
  EXPECT_EQ(gametest::DirectoryNames(".").size(), 2u);
}

// A link of the running user's own (here: root's) is followed: the record is
// read and saved where it points, and the link stays a link.
TEST(RecordSave, FollowsALinkOfItsOwnUser) {
  ScratchDir dir;
  BindRecordFile();
  ASSERT_EQ(::mkdir("saves", 0755), 0);
  ASSERT_TRUE(WriteBytes("saves/target", {5, 0}));
  ASSERT_EQ(::symlink("saves/target", kName), 0);
  LoadRecord();
  EXPECT_EQ(BestScore, 5);
  SaveRecord(6);
  EXPECT_EQ(ReadBytes("saves/target"), Record(6));
  EXPECT_TRUE(std::filesystem::is_symlink(kName));
}

// A write cut off after its first byte (the file size limit at 1 byte): the
// old bytes are put back, so the file is never half old and half new.
struct CutCase {
  const char* name;
  Bytes before;
};

class RecordCutWriteTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(RecordCutWriteTest, LeavesTheOldBytes) {
  ScratchDir dir;
  BindRecordFile();
  ASSERT_TRUE(WriteBytes(kName, GetParam().before));
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit tiny = saved;
  tiny.rlim_cur = 1;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  SaveRecord(0xFFFF);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(ReadBytes(kName), GetParam().before);
  EXPECT_EQ(gametest::DirectoryNames(".").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordCutWriteTest,
                         ::testing::Values(CutCase{"TwoBytes", {0x10, 0x27}},
                                           CutCase{"LongerFile", {1, 2, 3, 4}}, CutCase{"OneByte", {0x10}},
                                           CutCase{"Empty", {}}),
                         zk_test::RowNames{});

// A full disk: a tiny memory file system with every block taken. The record
// that is there is saved over, since the write needs no new room; a missing
// one cannot be written and leaves no empty file behind.
TEST(RecordSave, FullDisk) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir("disk", 0755), 0);
  if (::mount("tmpfs", "disk", "tmpfs", 0, "size=16k,nr_inodes=64") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  struct Unmount {
    ~Unmount() {
      ::umount2("disk", MNT_DETACH);
      BindRecordFile();
    }
  } unmount;
  RecordFile = "disk/ZIRKOVAN.REK";
  ASSERT_TRUE(WriteBytes(RecordFile, {0x2A, 0x00}));
  {
    const int fd = ::open("disk/filler", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> block(4096, 0);
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  SaveRecord(43);
  LoadRecord();
  EXPECT_EQ(BestScore, 43);
  EXPECT_EQ(ReadBytes(RecordFile), Record(43));

  RecordFile = "disk/OTHER.REK";
  SaveRecord(44);
  EXPECT_FALSE(StateOf(RecordFile).has_value());
  EXPECT_EQ(pc::host::SaveFile(RecordFile, Record(44)), pc::FileSaved::Failed) << "a recording says so";
  EXPECT_EQ(gametest::DirectoryNames("disk").size(), 2u);  // the record and the filler
}

// Every two-byte value, in files of 0, 1, 2, 512, 513 and 1024 bytes (the
// rest of the file a pattern): the record read is the first two bytes, low
// first, or 0 in a file shorter than two; what the host hands a recording
// is the file's first 512 bytes; and a better score saved is then the
// whole file. Only those two bytes and the length's class matter, so this
// table covers every file a fuzzer could make of them.
TEST(RecordFileContents, EveryTwoByteValueAtEveryLengthClass) {
  // Some 300,000 saves, each synced: in memory where the system has it.
  std::error_code error;
  ScratchDir dir(std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm"
                                                                  : std::filesystem::temp_directory_path());
  BindRecordFile();
  for (const std::size_t length : {0u, 1u, 2u, 512u, 513u, 1024u}) {
    const std::uint32_t values = length == 0 ? 1 : length == 1 ? 256 : 65536;
    int wrong = 0;
    for (std::uint32_t value = 0; value < values && wrong < 5; ++value) {
      Bytes file(length);
      for (std::size_t i = 0; i < length; ++i)
        file[i] = static_cast<std::uint8_t>(i < 2 ? value >> (8 * i) : i * 7);
      ASSERT_TRUE(WriteBytes(kName, file));
      const std::uint16_t expected = length >= 2 ? static_cast<std::uint16_t>(value) : 0;
      const auto seen = pc::SnapshotFile(pc::host::ProgramFiles(), kName);
      const Bytes kept(file.begin(),
                       file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, 512)));
      LoadRecord();
      bool right = seen == kept && BestScore == expected;
      if (expected < 0xFFFF) {
        SaveRecord(static_cast<std::uint16_t>(expected + 1));
        LoadRecord();
        right &=
            BestScore == expected + 1 && ReadBytes(kName) == Record(static_cast<std::uint16_t>(expected + 1));
      }
      if (!right) {
        ++wrong;
        ADD_FAILURE() << "length " << length << ", value " << value << ": read " << BestScore;
      }
    }
  }
}

// ------------------------------------------------------- no record at all

// Things of the record's name that are no record: each reads as 0 at once,
// is never written (a save leaves it exactly as it was, and nothing else
// appears), and the record screen shows 0. Run by root, who could write
// every one of them.
struct NotARecordCase {
  const char* name;
  // Makes the thing; what must stay untouched besides the name itself.
  std::function<bool()> make;
  const char* untouched;
  pc::FileFound found = pc::FileFound::Unusable;  // what the host calls it, for a recording
};

bool MakeOtherUsersLink(const char* target) {
  return WriteBytes("target", {7, 0}) && ::symlink(target, kName) == 0 &&
         ::lchown(kName, kOtherUser, kOtherUser) == 0;
}

const std::vector<NotARecordCase> kNotARecordCases = {
    {"ReadOnlyFile",
     [] {
       return WriteBytes(kName, {1, 0}) && ::chmod(kName, 0444) == 0;
     },
     nullptr, pc::FileFound::ReadOnly},
    {"Fifo", [] { return ::mkfifo(kName, 0666) == 0; }, nullptr},
    {"Directory", [] { return ::mkdir(kName, 0777) == 0; }, nullptr},
    {"Socket",
     [] {
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strcpy(address.sun_path, kName);
       const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       ::close(fd);
       return bound;
     },
     nullptr},
    {"DanglingLink", [] { return ::symlink("nowhere", kName) == 0; }, nullptr},
    {"LinkOfAnotherUser", [] { return MakeOtherUsersLink("target"); }, "target"},
    {"OwnLinkToALinkOfAnotherUser",
     [] {
       return WriteBytes("target", {7, 0}) && ::symlink("target", "planted") == 0 &&
              ::lchown("planted", kOtherUser, kOtherUser) == 0 && ::symlink("planted", kName) == 0;
     },
     "target"},
    {"LinkToAFifo", [] { return ::mkfifo("target", 0666) == 0 && ::symlink("target", kName) == 0; },
     "target"},
    {"LinkToAReadOnlyFile",
     [] {
       return WriteBytes("target", {7, 0}) && ::chmod("target", 0444) == 0 && ::symlink("target", kName) == 0;
     },
     "target", pc::FileFound::ReadOnly},
};

class NotARecordTest : public ::testing::TestWithParam<NotARecordCase> {
 protected:
  ScratchDir dir_;
};

TEST_P(NotARecordTest, ReadsAsZeroAndIsNeverWritten) {
  const NotARecordCase& c = GetParam();
  ASSERT_TRUE(c.make());
  const auto before = StateOf(kName);
  const auto untouchedBefore = c.untouched ? StateOf(c.untouched) : std::nullopt;
  const auto namesBefore = gametest::DirectoryNames(".");
  std::array<std::uint8_t, 2> bytes{};
  std::size_t length = 0;
  EXPECT_EQ(pc::host::ReadFile(kName, bytes, length), c.found);
  EXPECT_EQ(pc::host::SaveFile(kName, bytes), pc::FileSaved::Refused);
  BindRecordFile();
  BestScore = 99;
  LoadRecord();
  EXPECT_EQ(BestScore, 0);
  SaveRecord(5);
  ExpectUnchanged(before, kName);
  if (c.untouched) ExpectUnchanged(untouchedBefore, c.untouched);
  EXPECT_EQ(gametest::DirectoryNames(".").size(), namesBefore.size());

  pc::HeadlessMachine m;
  m.TypeKeyAt(pc::MillisecondsToClocks(1000), pc::KeyChar('x'));
  std::vector<std::uint8_t> screen;
  const auto result = m.Run([&] {
    gametest::StartGameModules();
    ShowRecordScreen();
    screen = gametest::CopyScreen();
  });
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(gametest::TextExact(screen, 245, 150, 6, "0", 14, kRecordPanel));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotARecordTest, ::testing::ValuesIn(kNotARecordCases), zk_test::RowNames{});

// ---------------------------------- the headless runner, as a player

// The runner plays the same session every time (its clock is virtual, its
// garden follows from the start time): the record screen, photographed,
// then a game that scores a few points and ends with Esc. The run is cut off
// by the time limit once the game is over; `timeout` ends a run that hangs.
constexpr const char* kSession =
    " --key 22s:Down --key 22500ms:Enter --key 25s:Space --key 28s:Enter --key 30s:Esc --limit 36s";
constexpr int kTimedOut = 124;

struct Session {
  int status = -1;
  std::string log;
  Bytes recordScreen;  // the PNG of the record screen
};

// Runs the session in `dir`, as the player (user and group 65534, no other
// groups) or as whoever runs the tests.
Session RunSession(const ScratchDir& scratch, const std::string& dir, bool asPlayer) {
  const std::string shot = scratch.File("record.png");
  const std::string log = scratch.File("runner.log");
  std::filesystem::remove(shot);
  const std::string command = std::string("timeout --preserve-status -s KILL 60 ") +
                              (asPlayer ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                              ZK_HEADLESS_PATH " --dir '" + dir + "' --shot 24s:'" + shot + "'" + kSession +
                              " > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  Session session;
  session.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto text = ReadBytes(log).value_or(Bytes{});
  session.log.assign(text.begin(), text.end());
  session.recordScreen = ReadBytes(shot).value_or(Bytes{});
  return session;
}

// The folder the cases play in, inside a scratch directory the player may
// enter and leave screenshots in.
std::string PlayFolder(const ScratchDir& scratch, mode_t mode) {
  EXPECT_EQ(::chmod(scratch.Path().c_str(), 01777), 0);
  const std::string path = scratch.File("games");
  EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

// What a session sees with no record at all: the record screen showing 0,
// and the record its game sets.
struct Reference {
  Bytes zeroScreen;
  Bytes record;
};

const Reference& ReferenceSession() {
  static const Reference reference = [] {
    ScratchDir scratch;
    const std::string dir = PlayFolder(scratch, 0755);
    const Session session = RunSession(scratch, dir, false);
    EXPECT_EQ(session.status, kTimedOut) << session.log;
    return Reference{session.recordScreen, ReadBytes(dir + "/" + kName).value_or(Bytes{})};
  }();
  return reference;
}

enum class Expect : std::uint8_t {
  Saved,      // the record screen shows 0 (the file holds 0), the game's record is saved
  NotARecord  // the record screen shows 0, nothing is written
};

struct PlayerCase {
  const char* name;
  bool asPlayer;
  mode_t folderMode;  // the folder, owned by root
  // Lays out the folder (the current directory); returns the path (inside
  // it) that must hold the saved record, or stay untouched.
  std::function<std::string()> make;
  Expect expect;
};

bool MakeFile(const char* name, mode_t mode, uid_t owner) {
  return WriteBytes(name, {0, 0}) && ::chmod(name, mode) == 0 && ::chown(name, owner, owner) == 0;
}

const std::vector<PlayerCase> kPlayerCases = {
    {"SharedFolderOfRoot", true, 0755,
     [] {
       EXPECT_TRUE(MakeFile(kName, 0666, 0));
       return std::string(kName);
     },
     Expect::Saved},
    {"StickyWorldWritableFolder", true, 01777,
     [] {
       EXPECT_TRUE(MakeFile(kName, 0666, 0));
       return std::string(kName);
     },
     Expect::Saved},
    {"PlayersOwnLink", true, 01777,
     [] {
       EXPECT_TRUE(MakeFile("mine.rek", 0644, kPlayer));
       EXPECT_EQ(::symlink("mine.rek", kName), 0);
       EXPECT_EQ(::lchown(kName, kPlayer, kPlayer), 0);
       return std::string("mine.rek");
     },
     Expect::Saved},
    {"LinkOfAnotherUser", true, 01777,
     [] {
       EXPECT_TRUE(MakeFile("theirs.rek", 0666, kOtherUser));
       EXPECT_EQ(::symlink("theirs.rek", kName), 0);
       EXPECT_EQ(::lchown(kName, kOtherUser, kOtherUser), 0);
       return std::string("theirs.rek");
     },
     Expect::NotARecord},
    {"LinkOfAnotherUserRunByRoot", false, 01777,
     [] {
       EXPECT_TRUE(MakeFile("theirs.rek", 0644, 0));
       EXPECT_EQ(::symlink("theirs.rek", kName), 0);
       EXPECT_EQ(::lchown(kName, kOtherUser, kOtherUser), 0);
       return std::string("theirs.rek");
     },
     Expect::NotARecord},
    {"ReadOnlyFileRunByRoot", false, 0755,
     [] {
       EXPECT_TRUE(WriteBytes(kName, {1, 0}) && ::chmod(kName, 0444) == 0);
       return std::string(kName);
     },
     Expect::NotARecord},
    {"PlayersOwnReadOnlyFile", true, 0777,
     [] {
       EXPECT_TRUE(WriteBytes(kName, {1, 0}) && ::chmod(kName, 0444) == 0 &&
                   ::chown(kName, kPlayer, kPlayer) == 0);
       return std::string(kName);
     },
     Expect::NotARecord},
    {"FifoRunByRoot", false, 0755,
     [] {
       EXPECT_EQ(::mkfifo(kName, 0666), 0);
       return std::string(kName);
     },
     Expect::NotARecord},
    {"DirectoryRunByRoot", false, 0755,
     [] {
       EXPECT_EQ(::mkdir(kName, 0777), 0);
       return std::string(kName);
     },
     Expect::NotARecord},
};

class RecordAsPlayerTest : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(RecordAsPlayerTest, PlaysASession) {
  const PlayerCase& c = GetParam();
  const Reference& reference = ReferenceSession();
  ASSERT_FALSE(reference.zeroScreen.empty());
  ASSERT_EQ(reference.record.size(), 2u);
  ASSERT_NE(reference.record, Record(0));

  ScratchDir scratch;
  const std::string dir = PlayFolder(scratch, c.folderMode);
  std::filesystem::current_path(dir);
  const std::string watched = c.make();
  const auto recordBefore = StateOf(kName);
  const auto watchedBefore = StateOf(watched);
  const auto namesBefore = gametest::DirectoryNames(".");
  ASSERT_TRUE(recordBefore.has_value());

  const Session session = RunSession(scratch, dir, c.asPlayer);
  EXPECT_EQ(session.status, kTimedOut) << session.log;
  EXPECT_NE(session.log.find("time limit reached at 36000 ms"), std::string::npos) << session.log;
  EXPECT_EQ(session.recordScreen, reference.zeroScreen) << "the record screen shows 0";
  EXPECT_EQ(gametest::DirectoryNames(".").size(), namesBefore.size());
  if (watched != kName) ExpectUnchanged(recordBefore, kName);  // a link stays the same link
  if (c.expect == Expect::Saved) {
    const auto after = StateOf(watched);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->bytes, reference.record);
    EXPECT_EQ(after->inode, watchedBefore->inode);
    EXPECT_EQ(after->mode, watchedBefore->mode);
    EXPECT_EQ(after->owner, watchedBefore->owner);
  } else {
    ExpectUnchanged(watchedBefore, watched);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordAsPlayerTest, ::testing::ValuesIn(kPlayerCases), zk_test::RowNames{});

}  // namespace
