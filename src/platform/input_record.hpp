// A run's input, written down so that the run can be played again tick for
// tick: the time of day the machine started at, every key with the timer
// tick right after which the machine got it, and what every read and save
// of the record file came to. Everything else the program sees follows from
// these. The lines are described in the zirkovan(6) manual, RECORDINGS.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_outcomes.hpp"
#include "platform/key.hpp"
#include "platform/platform.hpp"

namespace pc {

struct TickKey {
  std::uint64_t afterTick = 0;
  Key key;
};

// A read of the run's file and what it found, or a save of it and what it
// came to, right after tick afterTick.
struct FileEvent {
  std::uint64_t afterTick = 0;
  bool save = false;
  FileFound found = FileFound::Missing;  // a read
  std::vector<std::uint8_t> bytes;       // a read that found the file: the bytes it read
  FileSaved saved = FileSaved::Written;  // a save
};
FileEvent FileReadEvent(std::uint64_t afterTick, FileFound found, std::vector<std::uint8_t> bytes = {});
FileEvent FileSaveEvent(std::uint64_t afterTick, FileSaved saved);

// The version recordings are written in. Version 1 gave only the record
// file as the run began, and its replays save as if every save succeeded.
inline constexpr unsigned kInputRecordVersion = 2;

struct InputRecord {
  unsigned version = kInputRecordVersion;
  TimeOfDay start{};
  // Version 1: the record file as the run began; nothing: there was none.
  std::optional<std::vector<std::uint8_t>> recordFile;
  std::vector<TickKey> keys;                     // in the order the machine got them
  std::vector<FileEvent> fileEvents;             // version 2: in the order they happened
  std::optional<std::uint64_t> closedAfterTick;  // the run was ended from outside
  Language language = Language::Czech;           // the program's; a record without it is Czech
};

// The first word of every input record; its version follows.
inline constexpr std::string_view kInputRecordMagic = "zirkovan-input";

// Whether a file's text, or its first bytes, is an input record: its first
// line says so (of any version).
bool StartsAsInputRecord(std::string_view text);

// The lines of a record, each ending in a newline; a recorder writes them as
// the run goes, so a run that crashes still leaves its keys behind. The
// header is the first line and the fields of the record's version.
std::string InputRecordHeader(const InputRecord& header);
std::string InputRecordLine(const TickKey& key);
std::string InputRecordLine(const FileEvent& event);
std::string InputRecordCloseLine(std::uint64_t afterTick);
// A whole record at once, its lines in the order of their ticks.
std::string InputRecordText(const InputRecord& record);

// The bounds of every text form of a run: a line of at most 4 KB, a file of
// at most 64 MB, and ticks up to 2^32 (136 days at 364 ticks a second), so
// no hostile file can fill the memory or make the clock's sums overflow.
inline constexpr std::size_t kMaxRunLineBytes = 4096;
inline constexpr std::size_t kMaxRunFileBytes = std::size_t{64} << 20;
inline constexpr std::uint64_t kMaxRunTick = std::uint64_t{1} << 32;

// Reads a whole record, from its text or a stream. On failure error says
// where and why. The text form keeps the streams out of the browser page;
// reading a record's file from disk is the host's (host/input_record_file.hpp).
bool ParseInputRecord(std::string_view text, InputRecord& record, std::string& error);
bool ParseInputRecord(std::istream& in, InputRecord& record, std::string& error);

}  // namespace pc
