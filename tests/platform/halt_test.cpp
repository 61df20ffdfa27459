// Where the program halts, as the machine tells its front end: the only
// places a front end may show the screen. A wait for the timer halts only
// with time left, a poll halts only when repeated with nothing changed, and
// nothing else halts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/input_record.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/run_input.hpp"

namespace {

constexpr std::int64_t kFastTick = 3276;

// A host that wakes 40 ticks late, so that the waits after a sleep find
// their ticks due; it notes every halt it is told of.
class LateWatcher final : public pc::FrontEnd {
 public:
  enum class Halt { Sleep, Show };
  std::vector<Halt> halts;
  bool sleptWithoutTimeLeft = false;

  bool HasGraphicsDisplay() const override { return true; }
  std::int64_t NowClocks() override { return now_; }
  void SleepUntil(std::int64_t deadline, bool) override {
    halts.push_back(Halt::Sleep);
    sleptWithoutTimeLeft |= deadline <= now_;
    now_ = std::max(now_, deadline) + 40 * kFastTick;
  }
  void ShowAtHalt() override { halts.push_back(Halt::Show); }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return {}; }

 private:
  std::int64_t now_ = 0;
};

void InstallFastTimer() {
  pc::OutPort(pc::kPitControlPort, 0x34);
  pc::OutPort(pc::kPitCounter0Port, 0xCC);
  pc::OutPort(pc::kPitCounter0Port, 0x0C);
}

TEST(Halts, OnlyWaitsThatDoNotReturnAtOnceAndPollsRepeatedOverNoChange) {
  using Halt = LateWatcher::Halt;
  LateWatcher host;
  std::vector<std::vector<Halt>> after;  // the halts told of after each step
  auto step = [&](const std::function<void()>& work) {
    work();
    after.push_back(host.halts);
    host.halts.clear();
  };
  pc::RunProgram(host, [&] {
    InstallFastTimer();
    step([] { pc::MarkVideoDirty(0, 0, 0, 0); });
    step([] { pc::ConsoleInputReady(); });  // the first look: the program may draw on
    step([] { pc::ConsoleInputReady(); });  // again, nothing changed: a halt
    step([] { pc::ConsoleInputReady(); });  // and again
    step([] {
      pc::MarkVideoDirty(0, 0, 0, 0);
      pc::ConsoleInputReady();  // a poll after drawing
    });
    step([] { pc::WaitForInterrupt(); });     // time left: a sleep
    step([] { pc::WaitForInterrupt(); });     // woken late, the tick is due
    step([] { pc::WaitForInterrupts(20); });  // and these too
    step([] { pc::WaitForInterrupts(30); });  // 19 of them due: a sleep for the rest
  });
  const std::vector<std::vector<Halt>> expected = {
      {}, {}, {Halt::Show}, {Halt::Show}, {}, {Halt::Sleep}, {}, {}, {Halt::Sleep},
  };
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(host.sleptWithoutTimeLeft);
}

// A replay's keys stop the delivery of the ticks due after theirs, and the
// wait goes on for those without a sleep: the program has not looked yet.
TEST(Halts, TicksStillDueAfterAReplayedKeyComeWithoutASleep) {
  LateWatcher host;
  pc::InputRecord record;
  for (std::uint64_t tick : {45u, 46u, 50u}) record.keys.push_back({tick, pc::KeyEnter()});
  std::uint64_t delivered = 0;
  pc::RunProgram(
      host,
      [&] {
        InstallFastTimer();
        pc::WaitForInterrupt();
        pc::WaitForInterrupts(60);
        delivered = pc::TimerInterruptsDelivered();
      },
      pc::ReplayOf(record, "ZIRKOVAN.REK"));
  EXPECT_EQ(delivered, 61u);
  EXPECT_FALSE(host.sleptWithoutTimeLeft);
}

}  // namespace
