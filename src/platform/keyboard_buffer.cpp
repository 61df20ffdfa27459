// The BIOS keyboard buffer: a ring of 15 keys, the scan code pending after a
// key read as 0, the break flag, and the front end's ended input.
#include "platform/machine_state.hpp"
#include "platform/run_input.hpp"

namespace pc {
using namespace detail;

namespace detail {

bool KeyWaiting() {
  return M.scanPending || M.keyCount > 0;
}

Key PopKey() {
  Key key = M.typeAhead[M.keyHead];
  M.keyHead = (M.keyHead + 1) % kTypeAheadCapacity;
  --M.keyCount;
  return key;
}

// Where DOS looks for the break key: a Ctrl+Break flag, or Ctrl+C next in line.
void CheckBreak() {
  if (M.terminating) return;
  if (M.breakFlag) {
    M.breakFlag = false;
    Terminate(255);
  }
  if (!M.scanPending && M.keyCount > 0 && M.typeAhead[M.keyHead].ascii == 3) {
    PopKey();
    Terminate(255);
  }
}

// A recorded run holds only keys, so there its input never ends.
bool InputEnded() {
  return !KeyWaiting() && !run_input::Exact() && M.frontEnd->StandardInputEnded();
}

void TypeKey(const Key& key) {
  // A recorded press comes now, right after the tick just delivered.
  if (M.repeating && M.repeatWaitsForTick && key.scan == M.repeatKey.scan && key.ascii == M.repeatKey.ascii) {
    M.repeatFrom = M.pendingTickAt;
    M.repeatWaitsForTick = false;
  }
  if (key.ctrlBreak) {
    M.breakFlag = true;
    return;
  }
  if (M.keyCount == kTypeAheadCapacity) return;  // the PC beeps and drops it
  M.typeAhead[(M.keyHead + M.keyCount) % kTypeAheadCapacity] = key;
  ++M.keyCount;
}

}  // namespace detail

// The keyboard makes a keystroke of what the host saw (or nothing: a key
// going up, a repeat the setting drops); a recorded run then takes it first,
// to type it after the next tick. A replay takes the front end's keys and
// the keyboard does nothing with them: its keys, repeats too, are recorded.
bool PushKey(const Key& key) {
  if (run_input::Replaying()) {
    run_input::TakeKey(key);
    return false;
  }
  if (!KeyboardTakes(key)) return false;
  Key typed = key;
  typed.action = KeyAction::Typed;
  if (!run_input::TakeKey(typed)) TypeKey(typed);
  return true;
}

std::size_t TypeAheadCount() {
  return M.keyCount + (M.scanPending ? 1 : 0);
}

bool TypeAheadFull() {
  return M.keyCount == kTypeAheadCapacity;
}

}  // namespace pc
