// Writing and reading input records.
#include "platform/input_record.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <istream>
#include <sstream>

#include "host/bounded_file.hpp"

namespace pc {
namespace {

// White space includes the carriage return, so lines ending in CR LF parse like plain ones. The
// result is a view into the caller's text, and is empty when there is nothing but white space.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The next word of text, taken off its front.
std::string_view NextWord(std::string_view& text) {
  text = Trim(text);
  // With no blank left the search gives npos, which min turns into the rest of the text. Exhausted
  // text yields an empty word, which ParseNumber refuses, so a missing field fails like a
  // malformed one.
  const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value, Number limit) {
  // The value is parsed at 64 bits and held against the limit before it is narrowed, so 256 for a
  // one-byte field is refused instead of wrapping to 0. On failure value keeps what it had.
  std::uint64_t n = 0;
  if (!ParseWholeNumber(text, n, limit)) return false;
  value = static_cast<Number>(n);
  return true;
}

// Two digits make a byte: "0c00" gives 12, 0. Empty text succeeds with no bytes, which is how a
// record file that exists but is empty differs from "none". After a failure bytes may hold the
// pairs read so far.
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t byte = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // from_chars stops at the first character that is not a digit and still reports success, so
    // "1g" would pass as 1 without the check on end.
    if (error != std::errc{} || end != text.data() + i + 2) return false;
    bytes.push_back(byte);
  }
  return true;
}

// A few words about a key for the comment after it, for a reader of the file.
std::string Describe(const Key& key) {
  // The words go after a '#', so the parser drops them and they may change freely. Even the key
  // '#' does no harm, since the line is cut at its first '#'.
  if (key.ascii >= 32 && key.ascii < 127) return std::string("'") + static_cast<char>(key.ascii) + "'";
  switch (key.ascii) {
    case 13:
      return "Enter";
    case 27:
      return "Esc";
    case 0:
      switch (key.scan) {
        case 72:
          return "Up";
        case 80:
          return "Down";
        case 75:
          return "Left";
        case 77:
          return "Right";
        default:
          return "extended";
      }
    default:
      return "control";
  }
}

}  // namespace

bool ParseWholeNumber(std::string_view text, std::uint64_t& value, std::uint64_t limit) {
  std::uint64_t n = 0;
  // For an unsigned type from_chars takes no sign, leading blank or prefix, and reports a number
  // beyond 64 bits as an error. The check on end refuses trailing characters.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || n > limit) return false;
  value = n;
  return true;
}

// Each turn cuts one part at its own separator; the last part takes all that remains. "14:03" with
// fewestParts 2 gives 14, then 3, and stops with given at 2, so seconds and hundredths stay 0.
// "14:" fails, because the part after the colon is empty. The last part counts hundredths, so ".5"
// means 5 of them, not 50.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text, std::size_t fewestParts) {
  // Hours, minutes, seconds, hundredths, and the character that ends each.
  constexpr std::array<char, 3> kEnds = {':', ':', '.'};
  constexpr std::array<std::uint8_t, 4> kLimits = {23, 59, 59, 99};
  std::array<std::uint8_t, 4> parts{};
  std::size_t given = 0;
  for (;;) {
    const std::size_t end = given < kEnds.size() ? text.find(kEnds[given]) : std::string_view::npos;
    if (!ParseNumber(text.substr(0, end), parts[given], kLimits[given])) return std::nullopt;
    ++given;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (given < fewestParts) return std::nullopt;
  return TimeOfDay{parts[0], parts[1], parts[2], parts[3]};
}

std::string_view StripComment(std::string_view line) {
  return Trim(line.substr(0, line.find('#')));
}

bool StartsAsInputRecord(std::string_view text) {
  return StripComment(text.substr(0, text.find('\n'))) == kInputRecordMagic;
}

std::string InputRecordHeader(const TimeOfDay& start,
                              const std::optional<std::vector<std::uint8_t>>& recordFile) {
  char time[32];
  std::snprintf(time, sizeof time, "%u:%02u:%02u.%02u", unsigned{start.hours}, unsigned{start.minutes},
                unsigned{start.seconds}, unsigned{start.hundredths});
  std::string text = std::string(kInputRecordMagic) + "\n";
  text += "start " + std::string(time) + "\n";
  if (!recordFile) {
    text += "record none\n";
  } else {
    text += "record ";
    // Exactly two digits a byte, as ParseHex needs. An empty file leaves "record" with nothing
    // after it, which reads back as an empty file.
    for (std::uint8_t byte : *recordFile) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", unsigned{byte});
      text += hex;
    }
    text += "\n";
  }
  return text;
}

std::string InputRecordLine(const TickKey& key) {
  if (key.key.ctrlBreak) return "break " + std::to_string(key.afterTick) + "\n";
  return "key " + std::to_string(key.afterTick) + " " + std::to_string(key.key.ascii) + " " +
         std::to_string(key.key.scan) + "  # " + Describe(key.key) + "\n";
}

std::string InputRecordCloseLine(std::uint64_t afterTick) {
  return "close " + std::to_string(afterTick) + "\n";
}

// The magic must be the first line with content; after it, "start" and "record" may stand anywhere
// before "close", and a repeated one replaces the earlier. On failure record keeps what the lines
// before the bad one gave.
bool ParseInputRecord(std::string_view all, InputRecord& record, std::string& error) {
  record = InputRecord{};
  bool header = false, start = false, file = false;
  // Lines as getline gives them: a last line without its newline counts.
  for (int number = 1; !all.empty(); ++number) {
    const std::size_t end = std::min(all.find('\n'), all.size());
    const std::string_view line = all.substr(0, end);
    all.remove_prefix(std::min(end + 1, all.size()));
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    // The length is checked before the comment is stripped, so comments count towards it.
    if (line.size() > kMaxRunLineBytes)
      return fail("longer than " + std::to_string(kMaxRunLineBytes) + " bytes");
    std::string_view text = StripComment(line);
    if (text.empty()) continue;
    if (!header) {
      if (text != kInputRecordMagic) return fail("not an input record (expected \"zirkovan-input 1\")");
      header = true;
      continue;
    }
    const std::string_view word = NextWord(text);
    // This tests whether a close was read, not its tick, so "close 0" also ends the record. Blank
    // and comment lines may still follow.
    if (record.closedAfterTick) return fail("nothing may follow \"close\"");
    if (word == "start") {
      const auto time = ParseTimeOfDay(Trim(text), 4);
      if (!time) return fail("expected \"start H:MM:SS.hh\"");
      record.start = *time;
      start = true;
    } else if (word == "record") {
      const std::string_view bytes = Trim(text);
      std::vector<std::uint8_t> data;
      if (bytes == "none") {
        record.recordFile.reset();
      } else if (ParseHex(bytes, data)) {
        record.recordFile = std::move(data);
      } else {
        return fail("expected \"record none\" or the file's bytes in hex");
      }
      file = true;
    } else if (word == "key" || word == "break" || word == "close") {
      TickKey key;
      if (!ParseNumber(NextWord(text), key.afterTick, kMaxRunTick))
        return fail("expected a tick number up to " + std::to_string(kMaxRunTick));
      // Equal ticks pass, since several keys can follow one tick: after 812, another 812 is
      // accepted and 811 is not. A close is held to the same order.
      if (!record.keys.empty() && key.afterTick < record.keys.back().afterTick)
        return fail("ticks must not go back");
      if (word == "key") {
        // Each NextWord takes its word off text, so the character must be read before the scan
        // code; || keeps that order.
        if (!ParseNumber(NextWord(text), key.key.ascii, std::uint8_t{255}) ||
            !ParseNumber(NextWord(text), key.key.scan, std::uint8_t{255}))
          return fail("expected \"key TICK CHARACTER SCANCODE\"");
      }
      if (!Trim(text).empty()) return fail("unexpected \"" + std::string(Trim(text)) + "\"");
      if (word == "close") {
        record.closedAfterTick = key.afterTick;
      } else {
        key.key.ctrlBreak = word == "break";
        record.keys.push_back(key);
      }
    } else {
      return fail("unknown item \"" + std::string(word) + "\"");
    }
  }
  if (!header) return error = "empty: not an input record", false;
  if (!start || !file) return error = "the start time or the record file is missing", false;
  return true;
}

bool ParseInputRecord(std::istream& in, InputRecord& record, std::string& error) {
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string lives until the call returns, and the record keeps copies, so no view
  // outlives it.
  return ParseInputRecord(std::string_view(text.str()), record, error);
}

bool ReadInputRecord(const std::filesystem::path& path, InputRecord& record, std::string& error) {
  std::string text;
  const host::FileRead read = host::ReadRegularFile(path, kMaxRunFileBytes, text);
  if (read == host::FileRead::TooLarge) {
    // The line reported is the one reached in the text that was read: the newlines in it, plus
    // one.
    const auto line = std::count(text.begin(), text.end(), '\n') + 1;
    error = path.string() + ": line " + std::to_string(line) + ": the file goes on beyond " +
            std::to_string(kMaxRunFileBytes >> 20) + " MB";
    return false;
  }
  if (read != host::FileRead::Read)
    return error = "cannot read " + path.string() + ": " + host::FileReadProblem(read, kMaxRunFileBytes),
           false;
  if (!ParseInputRecord(std::string_view(text), record, error))
    return error = path.string() + ": " + error, false;
  return true;
}

}  // namespace pc
