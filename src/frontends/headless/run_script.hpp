// The text forms the headless runner reads: times ("1500ms", "40t", "3s"),
// key names and --script files (a key a line, or an input record).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/input_record.hpp"

namespace pc {

// The latest virtual time the runner accepts: as far as a recorded tick may
// go (136 days), far beyond any session, and so far below the clock's range
// that no sum of times, holds and ticks on its path can overflow.
inline constexpr std::int64_t kMaxRunClocks = static_cast<std::int64_t>(kMaxRunTick) * kClocksPerFastTick;

enum class TimeProblem { None, Malformed, TooLarge };

// A whole number with a unit: ms (or none), t for fast timer ticks, s.
std::optional<std::int64_t> ParseRunTime(std::string_view text, TimeProblem& problem);
// "time 'TEXT' is too large (at most Ns)".
std::string TooLargeTimeMessage(std::string_view text);

// Enter, Esc, Space, Tab, Backspace, Ctrl+C, Ctrl+Break, a cursor key (Up,
// Down, Left, Right, Home, End, PageUp, PageDown) plain or with "Ctrl+" (any
// case), or one printable character.
std::optional<Key> ParseKeyName(std::string_view name);

// "TIME<separator>REST", split at the first separator.
bool SplitTimed(std::string_view text, char separator, std::int64_t& atClocks, std::string_view& rest,
                TimeProblem& problem);

struct RunScript {
  std::vector<ScriptedKey> keys;
  std::optional<InputRecord> replay;  // the file was an input record
};

// A --script file's text (at most kMaxRunFileBytes, lines of at most
// kMaxRunLineBytes): "TIME KEY" lines with '#' comments, or an input
// record. On failure, error is the message, naming the file by `name`.
bool ParseRunScript(std::string_view name, std::string text, RunScript& script, std::string& error);

}  // namespace pc
