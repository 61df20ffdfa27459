/*
 * Checks the keyboard calls against keys scripted on a headless machine, each due at a set clock
 * count or at once. The test queues its keys, Run executes the lambda as the program, and the exit
 * code, output and captured variables are compared afterwards. KeyPressed and WaitKey must leave a
 * key in place for ReadKey to take, while FlushKeys discards what has arrived so far.
 */
#include "timing/keyboard.hpp"

#include <gtest/gtest.h>

#include "platform/headless/headless.hpp"

namespace {

TEST(Keyboard, KeyPressedAndWaitKeyTakeNothing) {
  pc::HeadlessMachine m;
  constexpr std::int64_t kTypedAt = 50000;
  m.TypeKeyAt(kTypedAt, pc::KeyChar('x'));
  pc::RunResult r = m.Run([&] {
    EXPECT_FALSE(KeyPressed());
    EXPECT_FALSE(KeyPressed());
    WaitKey();
    // WaitKey may return later than the key's time but not before it, hence a lower bound rather
    // than an exact clock.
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
  pc::Key key;
  std::uint8_t scan;
};

class ArrowKey : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowKey, ReadsZeroThenScanCodeWithKeyWaitingBetween) {
  pc::HeadlessMachine m;
  m.TypeKeyNow(GetParam().key);
  pc::RunResult r = m.Run([&] {
    WaitKey();
    EXPECT_EQ(ReadKey(), 0);
    // After the 0, the scan code still counts as a waiting key, so a loop that polls before each
    // read gets both halves.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), GetParam().scan);
    EXPECT_FALSE(KeyPressed());
  });
  EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowKey,
                         ::testing::Values(ArrowCase{pc::KeyUp(), 72}, ArrowCase{pc::KeyDown(), 80},
                                           ArrowCase{pc::KeyLeft(), 75}, ArrowCase{pc::KeyRight(), 77}));

TEST(Keyboard, FlushKeysOnEmptyAndFullBuffer) {
  pc::HeadlessMachine m;
  for (std::size_t i = 0; i < pc::kTypeAheadCapacity; ++i) {
    m.TypeKeyAt(1000, i % 3 == 0 ? pc::KeyLeft() : pc::KeyChar(static_cast<char>('a' + i)));
  }
  m.TypeKeyAt(90000, pc::KeyChar('z'));
  pc::RunResult r = m.Run([&] {
    FlushKeys();  // nothing typed yet: returns without waiting
    EXPECT_EQ(pc::ElapsedClocks(), 0);
    EXPECT_FALSE(KeyPressed());
    WaitKey();
    // All these keys are due at clock 1000, so the buffer is full once WaitKey returns; 'z' at
    // 90000 is not in it yet.
    ASSERT_EQ(pc::TypeAheadCount(), pc::kTypeAheadCapacity);
    ReadKey();  // the 0 of an arrow, leaving its scan code waiting
    FlushKeys();
    EXPECT_FALSE(KeyPressed());
    // The buffer is empty here, so ReadKey has to wait until clock 90000.
    EXPECT_EQ(ReadKey(), 'z');  // later keys still arrive
  });
  EXPECT_EQ(r.exitCode, 0);
}

class BreakKey : public ::testing::TestWithParam<pc::Key> {};

TEST_P(BreakKey, DuringKeyPressedEndsWith255) {
  pc::HeadlessMachine m;
  m.TypeKeyAt(20000, GetParam());
  // Stays false if the program ends inside KeyPressed, which exit code 255 alone would not show.
  bool loopEnded = false;
  pc::RunResult r = m.Run([&] {
    while (!KeyPressed()) pc::WaitForInterrupt();
    loopEnded = true;
  });
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_FALSE(loopEnded);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKey, ::testing::Values(pc::KeyCtrlC(), pc::KeyCtrlBreak()));

TEST(Keyboard, ReadKeyTakesCtrlCAsCharacter3) {
  pc::HeadlessMachine m;
  m.TypeKeyAt(20000, pc::KeyCtrlC());
  std::uint8_t read = 0;
  // Only KeyPressed turns Ctrl-C into an exit; ReadKey returns it as 3.
  pc::RunResult r = m.Run([&] { read = ReadKey(); });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(read, 3);
}

TEST(Keyboard, WaitKeyReturnsWhenInputHasEnded) {
  pc::HeadlessConfig config;
  config.inputEndsAfterScript = true;
  pc::HeadlessMachine m(config);
  bool returned = false;
  pc::RunResult r = m.Run([&] {
    WaitKey();
    returned = true;
  });
  // A WaitKey that kept waiting for a key would run into the machine's time limit instead.
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(returned);
}

}  // namespace
