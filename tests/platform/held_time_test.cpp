// The machine's time with holds taken out, on given times and on the host's
// steady clock, where another thread holds and releases.
#include "platform/held_time.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "host/host_clock.hpp"

namespace {

TEST(HeldTime, StopsAtAHoldAndGoesOnFromThereAfterTheRelease) {
  pc::HeldTime t;
  EXPECT_EQ(t.Inside(70), 70);
  EXPECT_EQ(t.Outside(70), 70);
  EXPECT_TRUE(t.Set(true, 100));
  EXPECT_FALSE(t.Set(true, 150)) << "already held";
  EXPECT_TRUE(t.Held());
  EXPECT_EQ(t.Inside(100), 100);
  EXPECT_EQ(t.Inside(399), 100);
  EXPECT_EQ(t.Outside(101), pc::HeldTime::kNever);
  EXPECT_TRUE(t.Set(false, 400));
  EXPECT_FALSE(t.Set(false, 420)) << "already going";
  EXPECT_EQ(t.Inside(400), 100);
  EXPECT_EQ(t.Inside(450), 150);
  EXPECT_EQ(t.Outside(150), 450);
  EXPECT_EQ(t.HeldFor(450), 300);
  // A second hold adds to the first.
  t.Set(true, 500);
  EXPECT_EQ(t.Inside(520), 200);
  t.Set(false, 550);
  EXPECT_EQ(t.Inside(600), 250);
  EXPECT_EQ(t.Outside(250), 600);
  EXPECT_EQ(t.HeldFor(600), 350);
  // Held at the very start, the machine's time is 0 until the release.
  pc::HeldTime early;
  early.Set(true, 0);
  EXPECT_EQ(early.Inside(5000), 0);
  early.Set(false, 5000);
  EXPECT_EQ(early.Inside(5001), 1);
}

// Bounds with a wide margin: they catch a clock that runs on through a hold
// or jumps at the release, not scheduling jitter.
TEST(HeldTime, TheHostClockStandsStillWhileHeldAndNeverRunsBackward) {
  pc::host::SteadyClock clock;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(clock.SetHeld(true));
  const std::int64_t stopped = clock.NowClocks();
  EXPECT_EQ(clock.DeadlineNanos(stopped + 1), pc::host::SteadyClock::kNeverNanos);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(clock.NowClocks(), stopped);
  ASSERT_TRUE(clock.SetHeld(false));
  const std::int64_t released = pc::host::MonotonicNanos();
  const std::int64_t after = clock.NowClocks();
  EXPECT_GE(after, stopped);
  EXPECT_LT(after, stopped + pc::kPitInputHz / 20) << "the 200 ms held are not counted";
  // A deadline one tick on lies one tick after the release, not before it.
  const std::int64_t deadline = clock.DeadlineNanos(stopped + 3276);
  EXPECT_GT(deadline, released);
  EXPECT_LT(deadline, released + 50'000'000);

  // Another thread holding and releasing never makes a reading go back,
  // not even by the clock it may tick on while a reader looks.
  std::atomic<bool> done{false};
  std::thread toggler([&] {
    for (int i = 0; i < 20000; ++i) {
      clock.SetHeld(i % 2 == 0);
      const std::int64_t until = pc::host::MonotonicNanos() + 2000;
      while (pc::host::MonotonicNanos() < until) {
      }
    }
    clock.SetHeld(false);
    done = true;
  });
  std::int64_t last = clock.NowClocks();
  int backwards = 0;
  while (!done) {
    const std::int64_t now = clock.NowClocks();
    if (now < last) ++backwards;
    last = now;
  }
  toggler.join();
  EXPECT_EQ(backwards, 0);
}

}  // namespace
