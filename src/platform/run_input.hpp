// A run's input, kept at one point below every front end: taken as it comes,
// written down as it happens (a recording), or played from a record (a
// replay). The machine hands it every key a front end types and every tick
// it delivers, so the window, the terminal, the browser and the headless
// machine record and replay alike, and a run recorded on one plays again on
// any other.
//
// While recording, keys wait for the next tick (the latest due, when a halt
// woke late with several) and are written down with it;
// a close wanted from outside takes effect right after the next tick too.
// While replaying, the recorded keys are typed right after their ticks, the
// front end's keys are dropped (Ctrl+C and Ctrl+Break end the replay), and
// the program's files are its own, in memory: every read of the record file
// finds what the run's read found and every save comes to what the run's
// did (a read-only record reads as none and is never written, a failed save
// fails again), saves stay there, and nothing on disk is read or written. Either way ticks come only while
// the program halts, as on the headless machine's virtual clock, so the run goes the same way tick for tick
// whatever the host's speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/front_end.hpp"
#include "platform/input_record.hpp"
#include "platform/key.hpp"
#include "platform/record_writer.hpp"

namespace pc {

enum class InputMode : std::uint8_t { Live, Record, Replay };

struct RunInput {
  InputMode mode = InputMode::Live;
  // The one file a run depends on (the program's record file): a recording
  // writes down what each read and save of it came to, a replay gives the
  // program its own.
  std::string fileName;
  RecordWriter* writer = nullptr;  // Record
  InputRecord record;              // Replay
};

RunInput RecordingTo(RecordWriter& writer, std::string fileName);
RunInput ReplayOf(InputRecord record, std::string fileName);

// RunProgram with the run's input recorded or replayed.
int RunProgram(FrontEnd& frontEnd, const std::function<void()>& programMain, RunInput input);

// ------------------------------------------------------------ machine side
// What the machine asks the run's input, at reset, keys, ticks and files.
namespace run_input {

// Starts a run; returns the time of day the machine starts at (the front
// end's, or the record's). A recording writes its first lines here.
TimeOfDay Begin(RunInput input, FrontEnd& frontEnd);
void End();
// Recording or replaying: ticks only while halted, no ended input.
bool Exact();
// A key from the front end: true when the run's input takes it (it waits
// for the next tick, or a replay drops it).
bool TakeKey(const Key& key);
bool Replaying();
// The language the program is told: a replay's is the one its run had.
Language RunLanguage();
// The keyboard typed a repeat of its own right after tick: a recording writes
// it down like a key it took.
void KeyboardTyped(std::uint64_t tick, const Key& key);
// Right after tick number tick: types (through type) the keys due now.
// True when it typed one or the run is to end here.
// A recording types the keys it took only after the latest tick due.
bool AfterTick(std::uint64_t tick, void (*type)(const Key&), bool latest = true);
// Whether the program is to end now, given whether the front end wants it.
bool EndsNow(bool closeWanted);
// The clock at which a program waiting for input must wake so that its keys
// come right after their tick (or the run ends at its tick).
std::optional<std::int64_t> WakeClocks();
// The program's file services: the host's (written down while recording),
// or a replay's own files, in memory.
std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes);
bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace run_input
}  // namespace pc
