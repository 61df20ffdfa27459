// Keys that come while a front end lets the machine sleep past its ticks.
//
// A window shows pictures only at its presents, at most one a refresh; until
// the next may go, nothing the ticks do is seen, so it may let the machine
// sleep to that moment and deliver the ticks due meanwhile one after another
// then (a fade's steps, one a tick, cost one wake-up a refresh instead of
// six). A key that comes during such a lapse must not reach the program
// ahead of those ticks: a menu drawn after a fade flushes the keys typed
// during it, and must keep one typed after it. Such a key is typed as a
// recorded run types its keys: right after the first tick due at or after
// the moment it came. Keys that come while the machine sleeps as it asked
// are typed at once.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

#include "platform/machine.hpp"

namespace pc::shared {

class LapsedKeys {
 public:
  // The machine is let sleep past the tick it asked to wake for, due at
  // askedClocks: a lapse begins, unless one is going on.
  void SleepPast(std::int64_t askedClocks);
  // The machine halts again with every tick due delivered: the lapse is over.
  void CaughtUp(std::int64_t nowClocks);
  // A key the host saw at that clock (of the machine's clock); true when
  // it went to the machine at once and the keyboard typed it.
  bool Add(const Key& key, std::int64_t atClocks);
  // Hands to the machine (PushKey), in order, the keys whose moment has
  // come; returns how many the keyboard typed.
  int Release();
  // A key waits for its tick: the machine must not be let sleep past it.
  bool Holding() const { return !keys_.empty(); }

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  struct Held {
    Key key;
    std::int64_t atClocks;
  };
  bool InLapse(std::int64_t atClocks) const {
    return atClocks >= lapseFrom_ && (lapsing_ || atClocks <= lapseUntil_);
  }
  std::deque<Held> keys_;
  std::int64_t lapseFrom_ = kNever, lapseUntil_ = kNever;
  bool lapsing_ = false;
};

}  // namespace pc::shared
