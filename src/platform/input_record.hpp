// A run's input, written down so that the run can be played again tick for
// tick: the time of day the machine started at, the record file as it was,
// and every key with the timer tick right after which the machine got it.
// Everything else the program sees follows from these.
//
// The file is text, one item a line, '#' starting a comment:
//
//   zirkovan-input 1
//   start 14:03:27.45
//   record 0c00            (the record file's bytes in hex; "record none": no file)
//   key 812 13 28          (after tick 812: character 13, scan code 28)
//   break 900              (Ctrl+Break after tick 900)
//   close 1500             (the window was closed after tick 1500)
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace pc {

struct TickKey {
  std::uint64_t afterTick = 0;
  Key key;
};

struct InputRecord {
  TimeOfDay start{};
  std::optional<std::vector<std::uint8_t>> recordFile;  // nothing: there was no record file
  std::vector<TickKey> keys;                            // in the order the machine got them
  std::optional<std::uint64_t> closedAfterTick;         // the run was ended from outside
};

// The pieces the text forms of a run (an input record, the headless
// runner's options and scripts) are read with:
// - a whole number, decimal digits only, at most `limit`;
bool ParseWholeNumber(std::string_view text, std::uint64_t& value, std::uint64_t limit);
// - a time of day H:MM:SS.hh, of which the first `fewestParts` parts must be
//   given (the rest are 0 when left off);
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text, std::size_t fewestParts);
// - a line without its '#' comment and the white space around it.
std::string_view StripComment(std::string_view line);

// The first line of every input record.
inline constexpr std::string_view kInputRecordMagic = "zirkovan-input 1";

// Whether a file's text, or its first bytes, is an input record: its first
// line says so.
bool StartsAsInputRecord(std::string_view text);

// The lines of a record, each ending in a newline; a recorder writes them as
// the run goes, so a run that crashes still leaves its keys behind.
std::string InputRecordHeader(const TimeOfDay& start,
                              const std::optional<std::vector<std::uint8_t>>& recordFile);
std::string InputRecordLine(const TickKey& key);
std::string InputRecordCloseLine(std::uint64_t afterTick);

// The bounds of every text form of a run: a line of at most 4 KB, a file of
// at most 64 MB, and ticks up to 2^32 (136 days at 364 ticks a second), so
// no hostile file can fill the memory or make the clock's sums overflow.
inline constexpr std::size_t kMaxRunLineBytes = 4096;
inline constexpr std::size_t kMaxRunFileBytes = std::size_t{64} << 20;
inline constexpr std::uint64_t kMaxRunTick = std::uint64_t{1} << 32;

// Reads a whole record, from its text or a stream. On failure error says
// where and why. The text form keeps the streams out of the browser page.
bool ParseInputRecord(std::string_view text, InputRecord& record, std::string& error);
bool ParseInputRecord(std::istream& in, InputRecord& record, std::string& error);
bool ReadInputRecord(const std::filesystem::path& path, InputRecord& record, std::string& error);

}  // namespace pc
