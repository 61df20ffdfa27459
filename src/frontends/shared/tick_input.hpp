// Keys placed exactly between two timer ticks, for a real front end that
// records a run (keys are handed to the machine only right after a tick and
// written down with it) or replays one (keys typed right after the tick they
// were recorded with; the front end's own keys do not reach the game).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_record.hpp"
#include "platform/machine.hpp"

namespace pc::host {

class TickInput {
 public:
  enum class Mode { Live, Record, Replay };

  TickInput() = default;
  ~TickInput();
  TickInput(const TickInput&) = delete;
  TickInput& operator=(const TickInput&) = delete;

  // Starts writing a record; false (with error) when the file cannot be made.
  bool Record(const std::filesystem::path& path, const TimeOfDay& start,
              const std::optional<std::vector<std::uint8_t>>& recordFile, std::string& error);
  void Replay(InputRecord record);
  Mode GetMode() const { return mode_; }
  bool Exact() const { return mode_ != Mode::Live; }

  // Right after tick number tick: while recording, hands the keys waiting
  // to the machine and writes them down (waiting is emptied), and a close
  // wanted from outside (the window closed, an interrupt) takes effect at
  // this tick and is written down too; while replaying, types the keys
  // recorded for this tick.
  // True when it typed a key or the close took effect.
  bool AfterTick(std::uint64_t tick, std::vector<Key>& waiting, bool closeWanted);

  // The clock at which a program waiting for input must wake to get its
  // keys right after their tick: the next tick while keys or a close wait
  // to be handed over, the tick of the next replayed key or of the close.
  std::optional<std::int64_t> WakeClocks(bool somethingWaiting) const;
  // The run is to end here: the close of a record, the recorded one of a replay.
  bool CloseDue() const { return closeDue_; }

 private:
  void Write(const std::string& line);
  Mode mode_ = Mode::Live;
  std::FILE* file_ = nullptr;
  InputRecord replay_;
  std::size_t nextKey_ = 0;
  bool closeDue_ = false;
};

}  // namespace pc::host
