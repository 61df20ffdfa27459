// The headless machine's virtual clock, key script and timed actions.
#include "platform/headless/headless.hpp"

#include <algorithm>

#include "platform/host/pc_scancodes.hpp"

namespace pc {
namespace {

// Cuts a run off at its virtual time limit; not a program end, so no exit
// procedure runs.
struct TimeLimitReached {};

template <typename Item>
void InsertByTime(std::vector<Item>& items, Item item) {
  auto at = std::upper_bound(items.begin(), items.end(), item.atClocks,
                             [](auto t, const Item& other) { return t < other.atClocks; });
  items.insert(at, std::move(item));
}

}  // namespace

HeadlessMachine::HeadlessMachine(HeadlessConfig config) : config_(config) {}

void HeadlessMachine::TypeKeyAt(std::int64_t atClocks, Key key) {
  InsertByTime(keys_, ScriptedKey{atClocks, key});
}

void HeadlessMachine::TypeKeyNow(Key key) {
  TypeKeyAt(now_, key);
}

void HeadlessMachine::TypeKeyAfterTick(std::uint64_t afterTick, Key key) {
  InsertByTime(tickKeys_, TickKeyAt{afterTick, key});
}

void HeadlessMachine::CloseAfterTick(std::uint64_t afterTick) {
  closeAfterTick_ = afterTick;
}

bool HeadlessMachine::AfterTick(std::uint64_t tick) {
  std::size_t due = 0;
  while (due < tickKeys_.size() && tickKeys_[due].atClocks <= tick) PushKey(tickKeys_[due++].key);
  tickKeys_.erase(tickKeys_.begin(), tickKeys_.begin() + static_cast<std::ptrdiff_t>(due));
  const bool closes = closeAfterTick_ != 0 && tick >= closeAfterTick_ && !closing_;
  if (closes) closing_ = true;
  return due > 0 || closes;
}

void HeadlessMachine::AtTime(std::int64_t atClocks, std::function<void()> action) {
  InsertByTime(actions_, TimedAction{atClocks, std::move(action)});
}

void HeadlessMachine::HoldAt(std::int64_t atClocks, std::int64_t forClocks) {
  AtTime(atClocks, [this] { held_.Set(++holds_ > 0, now_); });
  AtTime(atClocks + forClocks, [this] { held_.Set(--holds_ > 0, now_); });
}

RunResult HeadlessMachine::Run(const std::function<void()>& programMain) {
  now_ = 0;
  closing_ = false;
  held_ = HeldTime{};
  holds_ = 0;
  stdout_.clear();
  RunResult result;
  try {
    result.exitCode = RunProgram(*this, programMain);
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
  return config_.inputEndsAfterScript && keys_.empty() && tickKeys_.empty();
}

void HeadlessMachine::Service() {
  FireDue();
}

// Types the keys and runs the actions whose time has come, in time order.
// Keys wait while the PC is held; an action may end the hold.
bool HeadlessMachine::FireDue() {
  bool typed = false;
  for (;;) {
    bool keyDue = !held_.Held() && !keys_.empty() && keys_.front().atClocks <= now_;
    bool actionDue = !actions_.empty() && actions_.front().atClocks <= now_;
    if (actionDue && (!keyDue || actions_.front().atClocks <= keys_.front().atClocks)) {
      std::function<void()> action = std::move(actions_.front().action);
      actions_.erase(actions_.begin());
      action();
    } else if (keyDue) {
      Key key = keys_.front().key;
      keys_.erase(keys_.begin());
      PushKey(key);
      typed = true;
    } else {
      return typed;
    }
  }
}

void HeadlessMachine::SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) {
  // A key or the close due after a tick wakes a wait for input when that tick
  // is due, so the program sees it right after that tick, as it did when the
  // run was recorded. A tick still waiting for its acknowledgement never comes.
  std::int64_t tickEvent = deadlineClocks;
  if (wakeOnInput && !InterruptInService()) {
    if (!tickKeys_.empty()) tickEvent = std::min(tickEvent, TickDueClocks(tickKeys_.front().atClocks));
    if (closeAfterTick_ != 0 && !closing_) tickEvent = std::min(tickEvent, TickDueClocks(closeAfterTick_));
  }
  bool typed = false;
  for (;;) {
    typed |= FireDue();
    if (NowClocks() >= deadlineClocks || (wakeOnInput && typed) || NowClocks() >= tickEvent) return;
    // The deadline is on the machine's clock; while held it never comes.
    std::int64_t target = held_.Outside(std::min(deadlineClocks, tickEvent));
    if (!keys_.empty() && !held_.Held()) target = std::min(target, keys_.front().atClocks);
    if (!actions_.empty()) target = std::min(target, actions_.front().atClocks);
    if (target > config_.limitClocks) {
      now_ = config_.limitClocks;
      throw TimeLimitReached{};
    }
    now_ = std::max(now_, target);
  }
}

Key KeyChar(char c) {
  return Key{static_cast<std::uint8_t>(c), scan::ForByte(static_cast<unsigned char>(c))};
}
Key KeyExtended(std::uint8_t scan) {
  return Key{0, scan};
}
Key KeyEnter() {
  return KeyChar('\r');
}
Key KeyEsc() {
  return KeyChar(27);
}
Key KeyUp() {
  return KeyExtended(scan::kUp);
}
Key KeyDown() {
  return KeyExtended(scan::kDown);
}
Key KeyLeft() {
  return KeyExtended(scan::kLeft);
}
Key KeyRight() {
  return KeyExtended(scan::kRight);
}
Key KeyCtrlC() {
  return KeyChar(3);
}
Key KeyCtrlBreak() {
  return Key{0, 0, true};
}

}  // namespace pc
