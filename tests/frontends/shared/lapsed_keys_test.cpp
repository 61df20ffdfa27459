// Keys typed while a front end lets the machine sleep past its ticks to the
// next refresh (the window during a fade): the real program on a host that
// paces so, against the headless machine, which never does. The menu after
// the title's fade-in flushes what was typed during the fade and reads what
// came after it, though the paced host ran the fade's last ticks, the menu's
// drawing and its flush only after both keys had come.
#include "frontends/shared/lapsed_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "gtest/gtest.h"
#include "platform/machine.hpp"
#include "program/game/game_harness.hpp"
#include "program/game/program.hpp"
#include "program/graphics/palette.hpp"

namespace {

constexpr std::int64_t Ms(std::int64_t ms) {
  return pc::MillisecondsToClocks(ms);
}
constexpr std::int64_t kRefresh = pc::kPitInputHz / 60;
constexpr std::int64_t kSplashKeyAt = Ms(100);
constexpr std::int64_t kEndAt = Ms(5000);

struct TimedKey {
  std::int64_t at;
  pc::Key key;
};

// A virtual clock that sleeps as the window does: a change of the screen is
// "presented" at a halt once a refresh has passed since the last, and until
// the next may go a sleep for an earlier tick runs on to it. With ordered
// false, keys go in when the host sees them, as they did before LapsedKeys.
class PacedHost final : public pc::FrontEnd {
 public:
  PacedHost(std::vector<TimedKey> keys, bool ordered) : keys_(std::move(keys)), ordered_(ordered) {}

  bool HasGraphicsDisplay() const override { return true; }
  std::int64_t NowClocks() override { return now_; }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return {12, 0, 0, 0}; }
  bool CloseRequested() override { return now_ >= kEndAt; }
  void Service() override {
    Arrive();
    Release();
    Watch();
  }

  void SleepUntil(std::int64_t deadline, bool wakeOnInput) override {
    Watch();
    Arrive();
    lapsed_.CaughtUp(now_);
    bool paced = false;
    for (int typed = 0;;) {
      Arrive();
      typed += Release();
      if (wakeOnInput && typed > 0) return;
      if (now_ >= kEndAt) return;
      if (paced && now_ >= deadline) {
        pc::DeliverAtHaltsOnlyUntil(now_);
        return;
      }
      const std::int64_t nextTick = pc::TickDueClocks(pc::TimerInterruptsDelivered() + 1);
      if (wakeOnInput && lapsed_.Holding() && now_ >= nextTick) return;
      if (now_ >= deadline) return;
      if (pc::ScreenGeneration() != shown_ && now_ >= nextPresent_) {
        shown_ = pc::ScreenGeneration();
        nextPresent_ = now_ + kRefresh;
      }
      std::int64_t wake = deadline;
      if (!lapsed_.Holding() && deadline < nextPresent_) {
        lapsed_.SleepPast(deadline);
        paced = true;
        ++pacedSleeps_;
        wake = nextPresent_;
      }
      if (wakeOnInput && lapsed_.Holding()) wake = std::min(wake, nextTick);
      wake = std::min(wake, kEndAt);
      if (wakeOnInput && next_ < keys_.size()) wake = std::min(wake, std::max(now_, keys_[next_].at));
      if (paced) lapses_.push_back({deadline, wake});
      now_ = std::max(now_, wake);
    }
  }

  int pacedSleeps_ = 0;
  std::int64_t lastStepAt_ = 0;  // the due time of the tick that began the title fade's last step
  // When the paced sleep over that tick ended.
  std::int64_t LapseAfterFade() const {
    for (const auto& [from, until] : lapses_) {
      if (from <= lastStepAt_ && until > lastStepAt_) return until;
    }
    return 0;
  }
  bool heldAKey_ = false;

 private:
  void Arrive() {
    for (; next_ < keys_.size() && keys_[next_].at <= now_; ++next_) {
      if (!ordered_) {
        pc::PushKey(keys_[next_].key);
        continue;
      }
      lapsed_.Add(keys_[next_].key, keys_[next_].at);
      heldAKey_ = heldAKey_ || lapsed_.Holding();
    }
  }
  int Release() { return lapsed_.Release(); }
  // The title's fade-in: Brightness climbs from 0 in graphics mode.
  void Watch() {
    if (pc::TimerInterruptsDelivered() == 0) return;
    if (Brightness < 100) dim_ = true;
    if (dim_ && Brightness == 100 && lastStepAt_ == 0) lastStepAt_ = pc::DeliveredTickDueClocks();
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> lapses_;  // sleeps paced: asked, woken
  std::vector<TimedKey> keys_;
  std::size_t next_ = 0;
  bool ordered_;
  pc::shared::LapsedKeys lapsed_;
  std::int64_t now_ = 0;
  std::int64_t nextPresent_ = 0;
  std::uint64_t shown_ = ~std::uint64_t{0};
  bool dim_ = false;
};

int SelectionPaced(std::vector<TimedKey> keys, bool ordered, PacedHost* seen = nullptr) {
  gametest::ScratchDir dir;
  keys.insert(keys.begin(), TimedKey{kSplashKeyAt, pc::KeyChar(' ')});
  PacedHost host(keys, ordered);
  pc::RunProgram(host, ZirkovanMain);
  if (seen != nullptr) *seen = host;
  return MenuSelection;
}

int SelectionHeadless(const std::vector<TimedKey>& keys) {
  gametest::ScratchDir dir;
  pc::HeadlessMachine machine{pc::HeadlessConfig{.limitClocks = kEndAt}};
  machine.TypeKeyAt(kSplashKeyAt, pc::KeyChar(' '));
  for (const TimedKey& k : keys) machine.TypeKeyAt(k.at, k.key);
  machine.Run(ZirkovanMain);
  return MenuSelection;
}

TEST(LapsedKeysTest, KeysKeepTheirPlaceAmongTheTicksTheHostLetLapse) {
  PacedHost plain({}, true);
  ASSERT_EQ(SelectionPaced({}, true, &plain), 0);
  ASSERT_GT(plain.pacedSleeps_, 10) << "the fades' ticks were not paced to the refresh";
  ASSERT_GT(plain.lastStepAt_, 0);
  ASSERT_GT(plain.LapseAfterFade(), plain.lastStepAt_ + 2)
      << "no paced sleep ran on past the fade's last tick";
  // Before the fade's last step, and between the tick that ends it and the
  // wake-up that ran that tick.
  const std::int64_t during = plain.lastStepAt_ - 2;
  const std::int64_t after = (plain.lastStepAt_ + plain.LapseAfterFade()) / 2;
  ASSERT_GT(after, plain.lastStepAt_ + pc::kClocksPerFastTick);
  struct Case {
    const char* name;
    std::vector<TimedKey> keys;
    int selection;
  };
  const Case cases[] = {
      {"typed during the fade: flushed", {{during, pc::KeyDown()}}, 0},
      {"typed just after it: read", {{after, pc::KeyDown()}}, 1},
      {"both", {{during, pc::KeyDown()}, {after, pc::KeyDown()}}, 1},
      {"after it and later", {{after, pc::KeyDown()}, {after + Ms(400), pc::KeyDown()}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectionHeadless(c.keys), c.selection);
    PacedHost seen({}, true);
    EXPECT_EQ(SelectionPaced(c.keys, true, &seen), c.selection);
    EXPECT_TRUE(seen.heldAKey_) << "no key came during a lapse";
  }
  // Handed over as they come, the key after the fade reaches the buffer
  // before the fade's last tick has run, and the menu's flush drops it.
  EXPECT_EQ(SelectionPaced({{after, pc::KeyDown()}}, false), 0);
}

}  // namespace
