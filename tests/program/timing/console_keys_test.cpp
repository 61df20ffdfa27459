/*
 * Plays scripted keystrokes into a headless machine and checks what the key calls return, how much
 * time they take and how the run ends. Keys are queued on the machine before Run, the lambda acts
 * as the program, and the RunResult is examined once it has ended. Values needed afterwards are
 * captured by reference, because the lambda may be cut short.
 */
#include "program/timing/console_keys.hpp"

#include <gtest/gtest.h>

#include "frontends/headless/headless.hpp"
#include "support/case_names.hpp"

namespace {
using zk_test::PrintTo;

TEST(Keyboard, KeyPressedAndWaitKeyTakeNothing) {
  pc::HeadlessMachine m;
  constexpr std::int64_t kTypedAt = 50000;
  // The key comes 50000 clocks in, so the first two KeyPressed calls must find nothing and WaitKey
  // has a real wait to make.
  m.TypeKeyAt(kTypedAt, pc::KeyChar('x'));
  pc::RunResult r = m.Run([&] {
    EXPECT_FALSE(KeyPressed());
    EXPECT_FALSE(KeyPressed());
    WaitKey();
    EXPECT_GE(pc::ElapsedClocks(), kTypedAt);
    EXPECT_TRUE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
    const std::int64_t before = pc::ElapsedClocks();
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_EQ(pc::ElapsedClocks(), before);  // the key was there: no wait
    EXPECT_FALSE(KeyPressed());
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.standardOutput, "");  // never echoed
}

struct ArrowCase {
  const char* name;
  pc::Key key;
  std::uint8_t scan;
};

class ArrowKey : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowKey, ReadsZeroThenScanCodeWithKeyWaitingBetween) {
  pc::HeadlessMachine m;
  m.TypeKeyNow(GetParam().key);
  pc::RunResult r = m.Run([&] {
    WaitKey();
    // An arrow is read in two halves, for Up 0 and then 72. KeyPressed must be true between them,
    // or a caller that polls before each read would miss the scan code.
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), GetParam().scan);
    EXPECT_FALSE(KeyPressed());
  });
  EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowKey,
                         ::testing::Values(ArrowCase{.name = "Up", .key = pc::KeyUp(), .scan = 72},
                                           ArrowCase{.name = "Down", .key = pc::KeyDown(), .scan = 80},
                                           ArrowCase{.name = "Left", .key = pc::KeyLeft(), .scan = 75},
                                           ArrowCase{.name = "Right", .key = pc::KeyRight(), .scan = 77}),
                         zk_test::RowNames{});

TEST(Keyboard, FlushKeysOnEmptyAndFullBuffer) {
  pc::HeadlessMachine m;
  for (std::size_t i = 0; i < pc::kTypeAheadCapacity; ++i) {
    // Every third key from i = 0 is an arrow, so the first key read has two halves; i = 1 gives
    // 'b' and i = 2 gives 'c'.
    m.TypeKeyAt(1000, i % 3 == 0 ? pc::KeyLeft() : pc::KeyChar(static_cast<char>('a' + i)));
  }
  m.TypeKeyAt(90000, pc::KeyChar('z'));
  pc::RunResult r = m.Run([&] {
    FlushKeys();  // nothing typed yet: returns without waiting
    EXPECT_EQ(pc::ElapsedClocks(), 0);
    EXPECT_FALSE(KeyPressed());
    WaitKey();
    ASSERT_EQ(pc::TypeAheadCount(), pc::kTypeAheadCapacity);
    ReadKey();  // the 0 of an arrow, leaving its scan code waiting
    // Has to drop the pending scan code as well as the keys behind it.
    FlushKeys();
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'z');  // later keys still arrive
  });
  EXPECT_EQ(r.exitCode, 0);
}

struct BreakCase {
  const char* name;
  pc::Key key;
};

class BreakKey : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakKey, DuringKeyPressedEndsWith255) {
  pc::HeadlessMachine m;
  m.TypeKeyAt(20000, GetParam().key);
  bool loopEnded = false;
  pc::RunResult r = m.Run([&] {
    while (!KeyPressed()) pc::WaitForInterrupt();
    // Reached only if KeyPressed returns true for the break key; the run should end inside that
    // call instead.
    loopEnded = true;
  });
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_FALSE(loopEnded);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKey,
                         ::testing::Values(BreakCase{.name = "CtrlC", .key = pc::KeyCtrlC()},
                                           BreakCase{.name = "CtrlBreak", .key = pc::KeyCtrlBreak()}),
                         zk_test::RowNames{});

TEST(Keyboard, ReadKeyTakesCtrlCAsCharacter3) {
  pc::HeadlessMachine m;
  m.TypeKeyAt(20000, pc::KeyCtrlC());
  std::uint8_t read = 0;
  // With no KeyPressed call before it, ReadKey hands Ctrl-C over as a plain character and the
  // program ends normally.
  pc::RunResult r = m.Run([&] { read = ReadKey(); });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(read, 3);
}

TEST(Keyboard, WaitKeyReturnsWhenInputHasEnded) {
  pc::HeadlessConfig config;
  // No key is scripted, so WaitKey must return on the end of input alone, without a key to report.
  config.inputEndsAfterScript = true;
  pc::HeadlessMachine m(config);
  bool returned = false;
  pc::RunResult r = m.Run([&] {
    WaitKey();
    returned = true;
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(returned);
}

}  // namespace
