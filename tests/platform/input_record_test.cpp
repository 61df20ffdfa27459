// Input records: the file form read back as written, its faults named, and
// keys given for a tick reaching the program right after that tick, whether
// it is waiting for ticks or for a key.
#include "platform/input_record.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/platform.hpp"
#include "platform/run_input.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"

namespace {

bool SameKey(const pc::Key& a, const pc::Key& b) {
  return a.ascii == b.ascii && a.scan == b.scan && a.ctrlBreak == b.ctrlBreak;
}

struct RoundTripCase {
  const char* name;
  pc::InputRecord record;
};
// Named by its name, so the test names stay the same from build to build.
using zk_test::PrintTo;

class InputRecordRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(InputRecordRoundTrip, ReadsBackWhatWasWritten) {
  const pc::InputRecord& written = GetParam().record;
  const std::string text = pc::InputRecordText(written);
  ASSERT_TRUE(pc::StartsAsInputRecord(text));

  std::istringstream in(text);
  pc::InputRecord read;
  std::string error;
  ASSERT_TRUE(pc::ParseInputRecord(in, read, error)) << error << "\n" << text;
  EXPECT_EQ(read.start.hours, written.start.hours);
  EXPECT_EQ(read.start.minutes, written.start.minutes);
  EXPECT_EQ(read.start.seconds, written.start.seconds);
  EXPECT_EQ(read.start.hundredths, written.start.hundredths);
  EXPECT_EQ(read.version, written.version);
  EXPECT_EQ(read.recordFile, written.recordFile);
  ASSERT_EQ(read.fileEvents.size(), written.fileEvents.size());
  for (std::size_t i = 0; i < read.fileEvents.size(); ++i) {
    const pc::FileEvent &r = read.fileEvents[i], &w = written.fileEvents[i];
    EXPECT_EQ(r.afterTick, w.afterTick) << i;
    EXPECT_EQ(r.save, w.save) << i;
    EXPECT_EQ(r.save ? r.saved : pc::FileSaved{}, w.save ? w.saved : pc::FileSaved{}) << i;
    EXPECT_EQ(r.save ? pc::FileFound{} : r.found, w.save ? pc::FileFound{} : w.found) << i;
    EXPECT_EQ(r.bytes, w.bytes) << i;
  }
  EXPECT_EQ(read.closedAfterTick, written.closedAfterTick);
  EXPECT_EQ(read.language, written.language);
  ASSERT_EQ(read.keys.size(), written.keys.size());
  for (std::size_t i = 0; i < read.keys.size(); ++i) {
    EXPECT_EQ(read.keys[i].afterTick, written.keys[i].afterTick) << i;
    EXPECT_TRUE(SameKey(read.keys[i].key, written.keys[i].key)) << i;
  }
}

using Bytes = std::vector<std::uint8_t>;
using pc::FileFound;
using pc::FileSaved;
const pc::Key kEnter = pc::KeyEnter();

// A record of the first version: the record file as the run began.
pc::InputRecord First(pc::TimeOfDay start, std::optional<Bytes> recordFile,
                      std::vector<pc::TickKey> keys = {},
                      std::optional<std::uint64_t> closed = std::nullopt) {
  pc::InputRecord record;
  record.version = 1;
  record.start = start;
  record.recordFile = std::move(recordFile);
  record.keys = std::move(keys);
  record.closedAfterTick = closed;
  return record;
}

// One of the second: what every read and save of the record file came to.
pc::InputRecord Second(pc::TimeOfDay start, std::vector<pc::TickKey> keys, std::vector<pc::FileEvent> events,
                       std::optional<std::uint64_t> closed, pc::Language language = pc::Language::Czech) {
  pc::InputRecord record;
  record.language = language;
  record.start = start;
  record.keys = std::move(keys);
  record.fileEvents = std::move(events);
  record.closedAfterTick = closed;
  return record;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InputRecordRoundTrip,
    ::testing::Values(
        RoundTripCase{"NoRecordFileNoKeys", First({0, 0, 0, 0}, std::nullopt)},
        RoundTripCase{"EmptyRecordFile", First({23, 59, 59, 99}, Bytes{})},
        RoundTripCase{"EveryKindOfKey", First({14, 3, 27, 45}, Bytes{0x0c, 0x00},
                                              {{1, kEnter},
                                               {812, {0, 72, false}},          // Up
                                               {812, {'p', 0x19, false}},      // a character
                                               {900, {0, 0x86, false}},        // F12
                                               {901, {0, 0x73, false}},        // Ctrl+Left
                                               {902, {3, 0x2E, false}},        // Ctrl+C
                                               {903, {0, 0, true}},            // Ctrl+Break
                                               {70000, {255, 255, false}}})},  // the extremes
        RoundTripCase{"ClosedFromOutside",
                      First({9, 0, 5, 1}, Bytes{0xff, 0xff, 0x01}, {{5, {27, 1, false}}}, 1500)},
        RoundTripCase{"NoFileRead", Second({12, 0, 0, 0}, {{3, kEnter}}, {}, 9)},
        RoundTripCase{"InEnglish",
                      Second({12, 0, 0, 0}, {{3, kEnter}}, {}, std::nullopt, pc::Language::English)},
        RoundTripCase{
            "EveryFindingAndOutcome",
            Second({8, 30, 0, 0}, {{5, kEnter}, {700, kEnter}},
                   {pc::FileReadEvent(5, FileFound::Missing), pc::FileSaveEvent(5, FileSaved::Written),
                    pc::FileReadEvent(600, FileFound::File, {0x34, 0x12}),
                    pc::FileReadEvent(600, FileFound::File),  // an empty file
                    pc::FileReadEvent(601, FileFound::ReadOnly), pc::FileSaveEvent(601, FileSaved::Refused),
                    pc::FileReadEvent(700, FileFound::Unusable), pc::FileSaveEvent(800, FileSaved::Failed)},
                   std::nullopt)}),
    zk_test::RowNames{});

struct FaultCase {
  const char* name;
  const char* text;
  const char* error;  // a part of the message
};
// Named by its name, so the test names stay the same from build to build.
class InputRecordFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InputRecordFault, IsRefusedWithItsLine) {
  std::istringstream in(GetParam().text);
  pc::InputRecord record;
  std::string error;
  EXPECT_FALSE(pc::ParseInputRecord(in, record, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InputRecordFault,
    ::testing::Values(
        FaultCase{"Empty", "# nothing\n", "empty"},
        FaultCase{"OtherScript", "1500 Enter\n", "line 1: not an input record"},
        FaultCase{"NoStart", "zirkovan-input 1\nrecord none\n", "start time"},
        FaultCase{"NoRecordFile", "zirkovan-input 1\nstart 1:00:00.00\n", "record file"},
        FaultCase{"HourOutOfRange", "zirkovan-input 1\nstart 24:00:00.00\n", "line 2"},
        FaultCase{"StartWithoutHundredths", "zirkovan-input 1\nstart 1:00:00\n", "line 2"},
        FaultCase{"OddHex", "zirkovan-input 1\nstart 1:00:00.00\nrecord 0c0\n", "line 3"},
        FaultCase{"ScanTooLarge", "zirkovan-input 1\nstart 1:00:00.00\nrecord none\nkey 5 0 256\n", "line 4"},
        FaultCase{"TicksGoBack",
                  "zirkovan-input 1\nstart 1:00:00.00\nrecord none\nkey 5 13 28\nkey 4 13 28\n",
                  "line 5: ticks must not go back"},
        FaultCase{"KeyAfterClose", "zirkovan-input 1\nstart 1:00:00.00\nrecord none\nclose 9\nkey 10 13 28\n",
                  "line 5"},
        FaultCase{"UnknownItem", "zirkovan-input 1\nstart 1:00:00.00\nrecord none\nmouse 5\n", "\"mouse\""},
        FaultCase{"NewerVersion", "zirkovan-input 3\nstart 1:00:00.00\n", "line 1: version 3 is newer"},
        FaultCase{"CutOffMidLine", "zirkovan-input 2\nstart 1:00:00.00\nkey 3277 13 2", "line 3: cut off"},
        FaultCase{"ReadInTheFirstVersion",
                  "zirkovan-input 1\nstart 1:00:00.00\nrecord none\nread 5 missing\n",
                  "line 4: unknown item \"read\""},
        FaultCase{"RecordLineInTheSecond", "zirkovan-input 2\nstart 1:00:00.00\nrecord none\n",
                  "line 3: unknown item \"record\""},
        FaultCase{"UnknownLanguage", "zirkovan-input 2\nstart 1:00:00.00\nlanguage de\n", "line 3"},
        FaultCase{"LanguageInTheFirstVersion",
                  "zirkovan-input 1\nstart 1:00:00.00\nrecord none\nlanguage en\n", "line 4"},
        FaultCase{"UnknownFinding", "zirkovan-input 2\nstart 1:00:00.00\nread 5 lost\n", "line 3"},
        FaultCase{"ReadWithoutItsBytes", "zirkovan-input 2\nstart 1:00:00.00\nread 5 file 0c0\n", "line 3"},
        FaultCase{"UnknownOutcome", "zirkovan-input 2\nstart 1:00:00.00\nsave 5 lost\n", "line 3"},
        FaultCase{"FileTicksGoBack", "zirkovan-input 2\nstart 1:00:00.00\nkey 9 13 28\nread 8 missing\n",
                  "line 4: ticks must not go back"}),
    zk_test::RowNames{});

// Recordings made before the game had a language, or that do not say it, are Czech.
TEST(InputRecordLanguage, IsCzechUnlessTheRecordSaysOtherwise) {
  const std::pair<const char*, pc::Language> cases[] = {
      {"zirkovan-input 1\nstart 1:00:00.00\nrecord none\n", pc::Language::Czech},
      {"zirkovan-input 2\nstart 1:00:00.00\n", pc::Language::Czech},
      {"zirkovan-input 2\nstart 1:00:00.00\nlanguage cs\n", pc::Language::Czech},
      {"zirkovan-input 2\nlanguage en\nstart 1:00:00.00\n", pc::Language::English},
  };
  for (const auto& [text, language] : cases) {
    pc::InputRecord record;
    record.language = pc::Language::English == language ? pc::Language::Czech : pc::Language::English;
    std::string error;
    ASSERT_TRUE(pc::ParseInputRecord(std::string_view(text), record, error)) << error;
    EXPECT_EQ(record.language, language) << text;
  }
}

// ------------------------------------------------ a replay's own record file

// What a program that reads the record file and saves to it three times
// sees: each read's bytes in hex ("none": no file), and each save's success.
std::string gFileSeen;

void ReadingAndSaving() {
  for (std::uint8_t game = 1; game <= 3; ++game) {
    std::vector<std::uint8_t> bytes(2);
    const auto read = pc::ReadFile("ZIRKOVAN.REK", bytes);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x", unsigned{bytes[0]}, unsigned{bytes[1]});
    gFileSeen += !read ? "none" : *read == 2 ? hex : "short";
    gFileSeen +=
        pc::SaveFile("ZIRKOVAN.REK", std::vector<std::uint8_t>{game, 0}) ? " saved, " : " not saved, ";
  }
}

struct KeptFileCase {
  const char* name;
  const char* record;  // after its start line
  const char* seen;
};
class KeptFile : public ::testing::TestWithParam<KeptFileCase> {};

// The recorded reads and saves come back as they were; past the last of
// them the file goes on as the last left it; a first version's file is the
// one it began with, and every save succeeds.
TEST_P(KeptFile, BehavesAsTheRunsDid) {
  pc::InputRecord record;
  std::string error;
  ASSERT_TRUE(pc::ParseInputRecord(GetParam().record, record, error)) << error;
  gFileSeen.clear();
  pc::HeadlessMachine machine;
  EXPECT_FALSE(machine.Run(ReadingAndSaving, pc::ReplayOf(record, "ZIRKOVAN.REK")).timedOut);
  EXPECT_EQ(gFileSeen, GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Records, KeptFile,
    ::testing::Values(
        KeptFileCase{"FirstVersion", "zirkovan-input 1\nstart 1:00:00.00\nrecord 0c00\n",
                     "0c00 saved, 0100 saved, 0200 saved, "},
        KeptFileCase{
            "ReadOnly",
            "zirkovan-input 2\nstart 1:00:00.00\nread 1 read-only\nsave 1 refused\nread 2 read-only\n"
            "save 2 refused\nread 3 read-only\nsave 3 refused\n",
            "none not saved, none not saved, none not saved, "},
        KeptFileCase{"ReadOnlyPastTheRecordedFacts", "zirkovan-input 2\nstart 1:00:00.00\nread 1 read-only\n",
                     "none not saved, none not saved, none not saved, "},
        KeptFileCase{"AFailedSaveThenAGoodOne",
                     "zirkovan-input 2\nstart 1:00:00.00\nread 1 file 3200\nsave 1 failed\nread 2 file 3200\n"
                     "save 2 written\n",
                     "3200 not saved, 3200 saved, 0200 saved, "},
        KeptFileCase{"ChangedFromOutside",
                     "zirkovan-input 2\nstart 1:00:00.00\nread 1 missing\nsave 1 written\nread 2 file 0900\n"
                     "save 2 refused\nread 3 unusable\n",
                     "none saved, 0900 not saved, none not saved, "}),
    zk_test::RowNames{});

// ------------------------------------------------ keys given for a tick

std::vector<std::uint64_t> gSeenAfter;  // the tick count when the program saw each key

void InstallFastTimer() {
  pc::OutPort(pc::kPitControlPort, 0x34);
  pc::OutPort(pc::kPitCounter0Port, 0xCC);
  pc::OutPort(pc::kPitCounter0Port, 0x0C);
}

// Halts tick by tick and looks for a key after each one.
void PollingProgram() {
  InstallFastTimer();
  while (gSeenAfter.size() < 3) {
    pc::WaitForInterrupt();
    if (pc::ConsoleInputReady()) {
      pc::ConsoleReadNoEcho();
      gSeenAfter.push_back(pc::TimerInterruptsDelivered());
    }
  }
}

// Waits for each key in a read, which halts for up to half a second at a time.
void ReadingProgram() {
  InstallFastTimer();
  while (gSeenAfter.size() < 3) {
    pc::ConsoleReadNoEcho();
    gSeenAfter.push_back(pc::TimerInterruptsDelivered());
  }
}

// Halts through many ticks at once, as a game step does, then looks.
void SteppingProgram() {
  InstallFastTimer();
  while (gSeenAfter.size() < 3) {
    pc::WaitForInterrupts(74);
    while (pc::ConsoleInputReady()) {
      pc::ConsoleReadNoEcho();
      gSeenAfter.push_back(pc::TimerInterruptsDelivered());
    }
  }
}

struct TickKeyCase {
  const char* name;
  void (*program)();
  std::vector<std::uint64_t> expected;
};
// Named by its name, so the test names stay the same from build to build.
class KeyAfterTick : public ::testing::TestWithParam<TickKeyCase> {};

TEST_P(KeyAfterTick, ReachesTheProgramRightAfterItsTick) {
  gSeenAfter.clear();
  pc::HeadlessMachine machine;
  pc::InputRecord record;
  for (std::uint64_t tick : {3u, 250u, 251u}) record.keys.push_back({tick, pc::KeyEnter()});
  const pc::RunResult result = machine.Run(GetParam().program, pc::ReplayOf(record, "ZIRKOVAN.REK"));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(gSeenAfter, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Waits, KeyAfterTick,
                         ::testing::Values(TickKeyCase{"TickByTick", PollingProgram, {3, 250, 251}},
                                           TickKeyCase{"InARead", ReadingProgram, {3, 250, 251}},
                                           // Looks only after every 74th tick.
                                           TickKeyCase{"InSteps", SteppingProgram, {74, 296, 296}}),
                         zk_test::RowNames{});

TEST(KeyAfterTick, CloseAfterATickEndsTheRunThereLikeAClosedWindow) {
  gSeenAfter.clear();
  pc::HeadlessMachine machine;
  pc::InputRecord record;
  record.closedAfterTick = 400;
  const pc::RunResult result = machine.Run(
      [] {
        InstallFastTimer();
        pc::ConsoleReadNoEcho();  // no key ever comes
      },
      pc::ReplayOf(record, "ZIRKOVAN.REK"));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(pc::TimerInterruptsDelivered(), 400u);
}

}  // namespace

namespace {

// A host on which the program's work takes time: the clock moves 100 clocks
// at every look, and a halt jumps to its deadline.
class SlowHost final : public pc::FrontEnd {
 public:
  bool HasGraphicsDisplay() const override { return false; }
  std::int64_t NowClocks() override { return now_ += 100; }
  void SleepUntil(std::int64_t deadline, bool) override { now_ = std::max(now_, deadline); }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return {}; }

 private:
  std::int64_t now_ = 0;
};

struct WorkCase {
  const char* name;
  bool onlyWhenHalted;
};
// Named by its name, so the test names stay the same from build to build.
class TicksDuringWork : public ::testing::TestWithParam<WorkCase> {};

// 2000 port writes take 200 000 clocks, some 61 ticks at the fast rate.
// A replayed run (here of no keys) gets its ticks only while it halts.
TEST_P(TicksDuringWork, ComeInTheWorkOrOnlyAtTheNextHalt) {
  SlowHost host;
  std::uint64_t before = 0, afterWork = 0, afterHalt = 0;
  pc::RunInput input;
  if (GetParam().onlyWhenHalted) input = pc::ReplayOf(pc::InputRecord{}, "ZIRKOVAN.REK");
  pc::RunProgram(
      host,
      [&] {
        InstallFastTimer();
        pc::WaitForInterrupt();
        before = pc::TimerInterruptsDelivered();
        for (int i = 0; i < 2000; ++i) pc::OutPort(pc::kDacWriteIndexPort, 0);
        afterWork = pc::TimerInterruptsDelivered();
        pc::WaitForInterrupt();
        afterHalt = pc::TimerInterruptsDelivered();
      },
      std::move(input));
  if (GetParam().onlyWhenHalted) {
    EXPECT_EQ(afterWork, before);
    EXPECT_EQ(afterHalt, before + 1) << "a halt takes one tick, however many are due";
  } else {
    EXPECT_GT(afterWork, before + 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, TicksDuringWork,
                         ::testing::Values(WorkCase{"Anywhere", false}, WorkCase{"OnlyWhenHalted", true}),
                         zk_test::RowNames{});

// A host that wakes late, with many ticks due at once, and a replay that
// types a key right after tick 5: the program sees it before any later tick.
class LateHost final : public pc::FrontEnd {
 public:
  bool HasGraphicsDisplay() const override { return false; }
  std::int64_t NowClocks() override { return now_; }
  void SleepUntil(std::int64_t deadline, bool) override { now_ = std::max(now_, deadline) + 40 * 3276; }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return {}; }

 private:
  std::int64_t now_ = 0;
};

TEST(KeyAfterTick, NoFurtherTickComesBeforeTheProgramHasSeenTheKey) {
  LateHost host;
  std::uint64_t seenAfter = 0;
  pc::InputRecord record;
  record.keys.push_back({5, pc::KeyEnter()});
  pc::RunProgram(
      host,
      [&] {
        InstallFastTimer();
        pc::ConsoleReadNoEcho();
        seenAfter = pc::TimerInterruptsDelivered();
      },
      pc::ReplayOf(record, "ZIRKOVAN.REK"));
  EXPECT_EQ(seenAfter, 5u);
}

}  // namespace
