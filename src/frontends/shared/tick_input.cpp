// Recording and replaying keys between ticks.
#include "frontends/shared/tick_input.hpp"

#include <cerrno>
#include <cstring>

namespace pc::host {

TickInput::~TickInput() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TickInput::Record(const std::filesystem::path& path, const TimeOfDay& start,
                       const std::optional<std::vector<std::uint8_t>>& recordFile, std::string& error) {
  file_ = std::fopen(path.string().c_str(), "wb");
  if (file_ == nullptr) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  mode_ = Mode::Record;
  Write(InputRecordHeader(start, recordFile));
  return true;
}

void TickInput::Replay(InputRecord record) {
  replay_ = std::move(record);
  mode_ = Mode::Replay;
}

// Each line goes out at once, so a run that ends badly still leaves its keys.
void TickInput::Write(const std::string& line) {
  if (file_ == nullptr) return;
  std::fputs(line.c_str(), file_);
  std::fflush(file_);
}

bool TickInput::AfterTick(std::uint64_t tick, std::vector<Key>& waiting, bool closeWanted) {
  bool typed = false;
  if (mode_ == Mode::Record) {
    for (const Key& key : waiting) {
      // What PushKey returns is not looked at: a key is written down even if the keyboard did not
      // type it, and a replay pushes it again in the same way.
      PushKey(key);
      Write(InputRecordLine({tick, key}));
    }
    typed = !waiting.empty();
    waiting.clear();
    if (closeWanted && !closeDue_) {
      // closeDue_ stays set, so a close still wanted at later ticks is written once.
      closeDue_ = typed = true;
      Write(InputRecordCloseLine(tick));
    }
  } else if (mode_ == Mode::Replay) {
    // Keys must be in order of their ticks. With keys after ticks 5, 5 and 9, a call for tick 7
    // types the first two and stops at the third; a tick that was skipped loses no key.
    while (nextKey_ < replay_.keys.size() && replay_.keys[nextKey_].afterTick <= tick) {
      PushKey(replay_.keys[nextKey_++].key);
      typed = true;
    }
    if (replay_.closedAfterTick && tick >= *replay_.closedAfterTick && !closeDue_) closeDue_ = typed = true;
  }
  return typed;
}

std::optional<std::int64_t> TickInput::WakeClocks(bool somethingWaiting) const {
  // A tick still waiting for its acknowledgement does not come by waiting.
  if (InterruptInService()) return std::nullopt;
  // Waiting keys go in with the next tick: after 41 delivered ones, the wake is when tick 42 is
  // due.
  if (mode_ == Mode::Record && somethingWaiting) return TickDueClocks(TimerInterruptsDelivered() + 1);
  if (mode_ != Mode::Replay) return std::nullopt;
  std::optional<std::int64_t> wake;
  if (nextKey_ < replay_.keys.size()) wake = TickDueClocks(replay_.keys[nextKey_].afterTick);
  // A close that has taken effect no longer counts, or its past moment would keep waking the
  // program.
  if (replay_.closedAfterTick && !closeDue_) {
    const std::int64_t close = TickDueClocks(*replay_.closedAfterTick);
    wake = wake ? std::min(*wake, close) : close;
  }
  return wake;
}

}  // namespace pc::host
