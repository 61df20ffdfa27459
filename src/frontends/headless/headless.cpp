// The headless machine's virtual clock, key script and timed actions.
#include "frontends/headless/headless.hpp"

#include <algorithm>

#include "platform/pc_scancodes.hpp"

namespace pc {
namespace {

// Cuts a run off at its virtual time limit; not a program end, so no exit
// procedure runs.
struct TimeLimitReached {};

}  // namespace

// Only an item earlier than the last one marks the queue unsorted; an equal time keeps its place
// behind the others.
template <typename Item>
void HeadlessMachine::TimeQueue<Item>::Add(Item item) {
  if (!Empty() && item.atClocks < items_.back().atClocks) sorted_ = false;
  items_.push_back(std::move(item));
}

// Sorts only the items still waiting, from next_ on, and stably, so equal times keep their order
// of adding. The queue must not be empty.
template <typename Item>
Item& HeadlessMachine::TimeQueue<Item>::Front() {
  if (!sorted_) {
    std::stable_sort(items_.begin() + static_cast<std::ptrdiff_t>(next_), items_.end(),
                     [](const Item& a, const Item& b) { return a.atClocks < b.atClocks; });
    sorted_ = true;
  }
  return items_[next_];
}

// Taken items stay in the vector until the last is taken, so a pop moves nothing.
template <typename Item>
void HeadlessMachine::TimeQueue<Item>::Pop() {
  if (++next_ == items_.size()) {
    items_.clear();
    next_ = 0;
  }
}

HeadlessMachine::HeadlessMachine(HeadlessConfig config) : config_(config) {}

void HeadlessMachine::TypeKeyAt(std::int64_t atClocks, Key key) {
  keys_.Add(ScriptedKey{atClocks, key});
}

// The key still goes through the queue: the next FireDue types it, or the first one after a hold
// ends.
void HeadlessMachine::TypeKeyNow(Key key) {
  TypeKeyAt(now_, key);
}

void HeadlessMachine::AtTime(std::int64_t atClocks, std::function<void()> action) {
  actions_.Add(TimedAction{atClocks, std::move(action)});
}

// A count, not a flag, lets holds overlap: with holds from 0 to 100 and 50 to 200 it goes 1, 2, 1,
// 0, and the clock is released at 200.
void HeadlessMachine::HoldAt(std::int64_t atClocks, std::int64_t forClocks) {
  AtTime(atClocks, [this] { held_.Set(++holds_ > 0, now_); });
  AtTime(atClocks + forClocks, [this] { held_.Set(--holds_ > 0, now_); });
}

// The clock, holds and output start afresh, but the queues are kept, since keys and actions are
// scripted before the run.
RunResult HeadlessMachine::Run(const std::function<void()>& programMain, RunInput input) {
  now_ = 0;
  held_ = HeldTime{};
  holds_ = 0;
  stdout_.clear();
  RunResult result;
  try {
    result.exitCode = RunProgram(*this, programMain, std::move(input));
  } catch (const TimeLimitReached&) {
    result.timedOut = true;
    result.exitCode = -1;
  }
  result.standardOutput = stdout_;
  return result;
}

bool HeadlessMachine::HasGraphicsDisplay() const {
  return config_.display != HeadlessDisplay::NoGraphics;
}

bool HeadlessMachine::CanSetVgaMode() const {
  return config_.display == HeadlessDisplay::Vga;
}

bool HeadlessMachine::StandardInputEnded() const {
  return config_.inputEndsAfterScript && keys_.Empty();
}

void HeadlessMachine::Service() {
  FireDue();
}

// Types the keys and runs the actions whose time has come, in time order.
// Keys wait while the PC is held; an action may end the hold.
bool HeadlessMachine::FireDue() {
  bool typed = false;
  for (;;) {
    const bool keyDue = !held_.Held() && !keys_.Empty() && keys_.Front().atClocks <= now_;
    const bool actionDue = !actions_.Empty() && actions_.Front().atClocks <= now_;
    // At equal times the action goes first, so a hold that begins at a key's time already keeps
    // that key back.
    if (actionDue && (!keyDue || actions_.Front().atClocks <= keys_.Front().atClocks)) {
      // Moved out and popped before the call, because the action may itself add to the queue and
      // so move its items.
      std::function<void()> action = std::move(actions_.Front().action);
      actions_.Pop();
      action();
    } else if (keyDue) {
      const Key key = keys_.Front().key;
      keys_.Pop();
      PushKey(key);
      typed = true;
    } else {
      return typed;
    }
  }
}

void HeadlessMachine::SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) {
  bool typed = false;
  for (;;) {
    typed |= FireDue();
    if (NowClocks() >= deadlineClocks || (wakeOnInput && typed)) return;
    // The deadline is on the machine's clock; while held it never comes.
    std::int64_t target = held_.Outside(deadlineClocks);
    // A key kept back by a hold may be overdue; as a target it would stop time from moving on to
    // the release.
    if (!keys_.Empty() && !held_.Held()) target = std::min(target, keys_.Front().atClocks);
    if (!actions_.Empty()) target = std::min(target, actions_.Front().atClocks);
    if (target > now_ && haltWatcher_) haltWatcher_();
    // An event exactly at the limit is still reached; a later one ends the run with the clock at
    // the limit.
    if (target > config_.limitClocks) {
      now_ = config_.limitClocks;
      throw TimeLimitReached{};
    }
    now_ = std::max(now_, target);
  }
}

// The cast to unsigned keeps bytes above 127 from turning negative in the scan code lookup.
Key KeyChar(char c) {
  return Key{static_cast<std::uint8_t>(c), scan::ForByte(static_cast<unsigned char>(c))};
}
Key KeyEnter() {
  return KeyChar('\r');
}
Key KeyEsc() {
  return KeyChar(27);
}
Key KeyUp() {
  return ExtendedKey(scan::kUp);
}
Key KeyDown() {
  return ExtendedKey(scan::kDown);
}
Key KeyLeft() {
  return ExtendedKey(scan::kLeft);
}
Key KeyRight() {
  return ExtendedKey(scan::kRight);
}
Key KeyCtrlC() {
  return KeyChar(3);
}
Key KeyCtrlBreak() {
  return Key{0, 0, true};
}

}  // namespace pc
