/*
 * Keys stamped inside a lapse, and any behind them, queue here until Release finds their tick
 * delivered.
 */
#include "frontends/shared/lapsed_keys.hpp"

namespace pc::shared {

void LapsedKeys::SleepPast(std::int64_t askedClocks) {
  // Keeps the earliest start, so keys stamped since then still count as inside.
  if (lapsing_) return;
  lapsing_ = true;
  lapseFrom_ = askedClocks;
  lapseUntil_ = kNever;
}

void LapsedKeys::CaughtUp(std::int64_t nowClocks) {
  if (!lapsing_) return;
  lapsing_ = false;
  // The start stays set: keys still queued are judged against the closed range.
  lapseUntil_ = nowClocks;
}

bool LapsedKeys::Add(const Key& key, std::int64_t atClocks) {
  // Behind a held key every key waits, to stay in order.
  if (keys_.empty() && !InLapse(atClocks)) return PushKey(key);
  keys_.push_back({key, atClocks});
  return false;
}

int LapsedKeys::Release() {
  int typed = 0;
  while (!keys_.empty()) {
    const Held& next = keys_.front();
    // With ticks due at 200 and 300, a lapse key stamped 250 waits for 300.
    if (InLapse(next.atClocks) && DeliveredTickDueClocks() < next.atClocks) break;
    if (PushKey(next.key)) ++typed;
    // A key PushKey refuses is dropped too, just not counted.
    keys_.pop_front();
  }
  return typed;
}

}  // namespace pc::shared
