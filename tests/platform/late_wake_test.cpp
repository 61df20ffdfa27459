// A host that wakes the program late: the ticks that fell due meanwhile must
// reach it one per wait, the way a halted PC resumes after each interrupt,
// so that a tick ending a wait is seen before the next one comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/run_input.hpp"

namespace {

constexpr std::int64_t kTick = 65536;  // the power-on rate

// A virtual clock whose n-th sleep ends lateBy[n] clocks after its deadline.
class LateFrontEnd final : public pc::FrontEnd {
 public:
  explicit LateFrontEnd(std::vector<std::int64_t> lateBy) : lateBy_(std::move(lateBy)) {}
  bool HasGraphicsDisplay() const override { return false; }
  std::int64_t NowClocks() override { return now_; }
  void SleepUntil(std::int64_t deadline, bool) override {
    const std::size_t n = sleeps_++;
    now_ = std::max(now_, deadline + (n < lateBy_.size() ? lateBy_[n] : 0));
  }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return {12, 0, 0, 0}; }
  std::size_t Sleeps() const { return sleeps_; }

 private:
  std::vector<std::int64_t> lateBy_;
  std::int64_t now_ = 0;
  std::size_t sleeps_ = 0;
};

int gCount = 0;
void CountingHandler() {
  ++gCount;
  pc::OutPort(pc::kPicCommandPort, pc::kEndOfInterrupt);
}

TEST(LateWake, EachWaitTakesOneTickAndTheRestComeAtTheNextCall) {
  LateFrontEnd frontEnd({kTick * 3 / 2});  // the first wake comes half a tick after the second tick
  pc::RunProgram(frontEnd, [&] {
    pc::SetInterruptVector(pc::kTimerVector, CountingHandler);
    gCount = 0;
    pc::WaitForInterrupt();
    EXPECT_EQ(gCount, 1) << "only the first of the two due ticks";
    EXPECT_EQ(frontEnd.Sleeps(), 1u);
    pc::WaitForInterrupt();
    EXPECT_EQ(gCount, 2) << "the tick already due";
    EXPECT_EQ(frontEnd.Sleeps(), 1u) << "no sleep for a tick that is already due";
    pc::WaitForInterrupt();
    EXPECT_EQ(gCount, 3);
    EXPECT_EQ(frontEnd.Sleeps(), 2u);
    EXPECT_EQ(pc::ElapsedClocks(), 3 * kTick);
  });
}

// The timer's pattern: count to n, then restart the count at once. A late
// wake on the tick that ends the wait must not steal the following tick
// from the new period.
TEST(LateWake, TheTickAfterTheOneEndingAWaitCountsForTheNextPeriod) {
  LateFrontEnd frontEnd({0, 0, kTick * 3 / 2});
  pc::RunProgram(frontEnd, [&] {
    pc::SetInterruptVector(pc::kTimerVector, CountingHandler);
    gCount = 0;
    while (gCount < 3) pc::WaitForInterrupt();
    EXPECT_EQ(gCount, 3);
    gCount = 0;        // the period starts afresh right after the tick that ended it
    pc::InPort(0x60);  // the program's next call into the platform
    EXPECT_EQ(gCount, 1);
    while (gCount < 3) pc::WaitForInterrupt();
    EXPECT_EQ(pc::ElapsedClocks(), 6 * kTick)
        << "three ticks after the third, as if the wake had been on time";
  });
}

// A key that comes while the program halts through several ticks: recorded,
// it is typed after the last of the ticks that fell due before it came, not
// after the first of them, which passed while nobody had pressed anything.
class KeyDuringAHalt final : public pc::FrontEnd {
 public:
  bool HasGraphicsDisplay() const override { return false; }
  std::int64_t NowClocks() override { return now_; }
  void SleepUntil(std::int64_t deadline, bool wakeOnInput) override {
    if (wakeOnInput && !pushed_) {
      now_ = kTick * 11 / 2;  // woken by the key, five ticks later
      pushed_ = true;
      pc::PushKey(pc::Key{0, 72, false, pc::KeyAction::Press});
      return;
    }
    now_ = std::max(now_, deadline);
  }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return {12, 0, 0, 0}; }

 private:
  std::int64_t now_ = 0;
  bool pushed_ = false;
};

struct Lines final : pc::RecordWriter {
  void WriteLine(std::string_view line) override { text += line; }
  std::string text;
};

TEST(LateWake, ARecordedKeyComesAfterTheLastTickDueBeforeIt) {
  KeyDuringAHalt frontEnd;
  Lines lines;
  pc::RunProgram(
      frontEnd,
      [&] {
        pc::SetInterruptVector(pc::kTimerVector, CountingHandler);
        gCount = 0;
        EXPECT_EQ(pc::ConsoleReadNoEcho(), 0);
        EXPECT_EQ(gCount, 5) << "the five ticks before the key, then the key";
      },
      pc::RecordingTo(lines, "ZIRKOVAN.REK"));
  EXPECT_NE(lines.text.find("key 5 0 72"), std::string::npos) << lines.text;
}

}  // namespace
