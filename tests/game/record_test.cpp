// The record file in a scratch directory: loading, the record screen, the
// record check at the end of a game, and saves that fail (a full disk, a cut
// write, a read-only file or directory) leaving the old record whole.
#include "game/record.hpp"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/play.hpp"
#include "game_harness.hpp"
#include "graphics/palette.hpp"
#include "graphics/text_helpers.hpp"
#include "gtest/gtest.h"
#include "platform/headless/headless.hpp"
#include "support/case_names.hpp"
#include "timing/keyboard.hpp"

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

std::optional<FileState> StateOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileState{ReadBytes(path).value_or(Bytes{}), st.st_ino, st.st_mtim, st.st_mode, st.st_uid};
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
}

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
  // Nothing but the record file in the directory: no temporary left behind.
  const auto names = gametest::DirectoryNames(".");
  EXPECT_EQ(names.size(), (c.file || c.newRecord) ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordEndTest, ::testing::ValuesIn(kEndCases), zk_test::RowNames{});

// ------------------------------------------------------------- saving

TEST(RecordSave, CreatesTwoBytesWithTheUsualPermissions) {
  ScratchDir dir;
  BindRecordFile();
  const mode_t mask = ::umask(022);
  SaveRecord(0x1234);
  ::umask(mask);
  const auto state = StateOf(kName);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->bytes, (Bytes{0x34, 0x12}));
  EXPECT_EQ(state->mode & 07777, 0644u);
  EXPECT_EQ(gametest::DirectoryNames(".").size(), 1u);
}

TEST(RecordSave, ReplacesAnExistingFileKeepingItsPermissions) {
  ScratchDir dir;
  BindRecordFile();
  ASSERT_TRUE(WriteBytes(kName, {1, 0, 9, 9}));
  ASSERT_EQ(::chmod(kName, 0640), 0);
  SaveRecord(513);
  const auto state = StateOf(kName);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->bytes, (Bytes{1, 2}));
  EXPECT_EQ(state->mode & 07777, 0640u);
  EXPECT_EQ(gametest::DirectoryNames(".").size(), 1u);
}

// A symbolic link is replaced by the new record file; nothing is written
// where it pointed.
TEST(RecordSave, WritesNothingThroughASymbolicLink) {
  ScratchDir dir;
  BindRecordFile();
  ASSERT_TRUE(WriteBytes("elsewhere", {5, 0}));
  ASSERT_EQ(::symlink("elsewhere", kName), 0);
  LoadRecord();
  EXPECT_EQ(BestScore, 5);  // read through the link, as any open would
  SaveRecord(6);
  EXPECT_EQ(ReadBytes("elsewhere"), (Bytes{5, 0}));
  EXPECT_EQ(ReadBytes(kName), (Bytes{6, 0}));
  EXPECT_FALSE(std::filesystem::is_symlink(kName));
}

// A write cut off after its first byte (the file size limit stands in for a
// disk that fills up half-way): the old record stays whole.
TEST(RecordSave, CutWriteLeavesTheOldRecord) {
  ScratchDir dir;
  BindRecordFile();
  ASSERT_TRUE(WriteBytes(kName, {0x10, 0x27}));
  const auto before = StateOf(kName);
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
  ExpectUnchanged(before, kName);
  EXPECT_EQ(gametest::DirectoryNames(".").size(), 1u);
  LoadRecord();
  EXPECT_EQ(BestScore, 10000);
}

// A full disk: a tiny memory file system with every page taken.
TEST(RecordSave, FullDiskLeavesTheOldRecord) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir("disk", 0755), 0);
  if (::mount("tmpfs", "disk", "tmpfs", 0, "size=16k,nr_inodes=64") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  struct Unmount {
    ~Unmount() { ::umount2("disk", MNT_DETACH); }
  } unmount;
  RecordFile = "disk/ZIRKOVAN.REK";
  ASSERT_TRUE(WriteBytes(RecordFile, {0x2A, 0x00}));
  // Fill what is left, one byte at a time at the end.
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
  const auto before = StateOf(RecordFile);
  SaveRecord(43);
  ExpectUnchanged(before, RecordFile);
  EXPECT_EQ(gametest::DirectoryNames("disk").size(), 2u);  // the record and the filler
  LoadRecord();
  EXPECT_EQ(BestScore, 42);
  BindRecordFile();
}

// -------------------------------------------- as an ordinary user

// The part run by an ordinary user: loads the record, plays a game that
// scores ZK_CHILD_SCORE, and checks the new-record box. Started by the
// tests below through setpriv; disabled in an ordinary run.
TEST(RecordAsOrdinaryUser, DISABLED_Child) {
  const char* where = std::getenv("ZK_CHILD_DIR");
  const char* expectBest = std::getenv("ZK_CHILD_BEST");
  const char* score = std::getenv("ZK_CHILD_SCORE");
  ASSERT_TRUE(where && expectBest && score);
  ASSERT_NE(::geteuid(), 0u) << "must not run as root";
  ASSERT_EQ(::chdir(where), 0);
  BindRecordFile();
  LoadRecord();
  EXPECT_EQ(BestScore, std::atoi(expectBest));
  const int points = std::atoi(score);
  auto game = LeafGame(points, std::nullopt);
  game.Play();
  ASSERT_FALSE(game.result.timedOut);
  ASSERT_EQ(game.scoreAtGameOver, points);
  EXPECT_TRUE(NewRecordBoxShows(game.screenAfter, static_cast<std::uint16_t>(points)));
  EXPECT_TRUE(game.result.standardOutput.empty());
}

// Runs the part above as user and group 65534; its exit status.
int RunAsOrdinaryUser(const std::string& dir, int expectBest, int score) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "ZK_CHILD_DIR='" + dir + "' ZK_CHILD_BEST=" + std::to_string(expectBest) +
                              " ZK_CHILD_SCORE=" + std::to_string(score) +
                              " setpriv --reuid=65534 --regid=65534 --clear-groups '" + self +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=RecordAsOrdinaryUser.DISABLED_Child > '" +
                              dir + "/../child.log' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildLog(const std::string& dir) {
  const auto bytes = ReadBytes(dir + "/../child.log").value_or(Bytes{});
  return {bytes.begin(), bytes.end()};
}

// The directory the ordinary user works in, inside the scratch directory.
std::string UserDirectory(const ScratchDir& scratch, mode_t mode) {
  const std::string path = scratch.File("work");
  EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  // The child's log lands beside it.
  const std::string log = scratch.File("child.log");
  EXPECT_TRUE(WriteBytes(log, {}));
  EXPECT_EQ(::chown(log.c_str(), 65534, 65534), 0);
  return path;
}

// A record file its player may not write (here: their own file, marked
// read-only, in a directory they could otherwise replace it in) reads as 0,
// every score is a new record, and the file stays exactly as it is.
TEST(RecordAsOrdinaryUser, ReadOnlyFileReadsZeroAndIsNeverChanged) {
  ScratchDir scratch;
  const std::string dir = UserDirectory(scratch, 0777);
  const std::string file = dir + "/" + kName;
  ASSERT_TRUE(WriteBytes(file, {0x10, 0x27}));
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const auto before = StateOf(file);
  EXPECT_EQ(RunAsOrdinaryUser(dir, 0, 2), 0) << ChildLog(dir);
  ExpectUnchanged(before, file);
  EXPECT_EQ(before->owner, 65534u);
  EXPECT_EQ(gametest::DirectoryNames(dir).size(), 1u);
}

// A directory the player may not write: the record reads as it is, a better
// score shows the box, and the save cannot replace the file, so the old
// record stays (an in-place write would have been possible, but not a safe one).
TEST(RecordAsOrdinaryUser, UnwritableDirectoryKeepsTheOldRecord) {
  ScratchDir scratch;
  const std::string dir = UserDirectory(scratch, 0755);  // owned by root
  const std::string file = dir + "/" + kName;
  ASSERT_TRUE(WriteBytes(file, {0x02, 0x00}));
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const auto before = StateOf(file);
  EXPECT_EQ(RunAsOrdinaryUser(dir, 2, 3), 0) << ChildLog(dir);
  ExpectUnchanged(before, file);
  EXPECT_EQ(gametest::DirectoryNames(dir).size(), 1u);
}

}  // namespace
