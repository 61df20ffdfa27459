// Writing and reading input records.
#include "platform/input_record.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <istream>
#include <sstream>

#include "platform/run_text.hpp"

namespace pc {
namespace {

// The next word of text, taken off its front.
std::string_view NextWord(std::string_view& text) {
  text = TrimBlanks(text);
  // The last word has no blank after it: find_first_of then gives npos, and min turns that into
  // the text's length. An empty text gives an empty word.
  const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// The limit has the type of the value, so a number within it fits the cast; callers write
// std::uint8_t{255} for that reason. On failure value is left alone.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, Number limit) {
  std::uint64_t n = 0;
  if (!ParseWholeNumber(text, n, limit)) return false;
  value = static_cast<Number>(n);
  return true;
}

// Empty text is a success with no bytes, which is how a file of length zero is read back. After a
// failure bytes may hold the pairs read so far.
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t byte = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // from_chars stops quietly at the first character that is no digit: "4g" gives 4 without an
    // error, and only the end position shows that half the pair was left over.
    if (error != std::errc{} || end != text.data() + i + 2) return false;
    bytes.push_back(byte);
  }
  return true;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    // Two digits and the terminating zero. A byte below 16 keeps its leading zero (10 becomes
    // "0a"), since ParseHex reads strictly in pairs.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", unsigned{byte});
    text += hex;
  }
  return text;
}

// A few words about a key for the comment after it, for a reader of the file.
std::string Describe(const Key& key) {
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

// The words of a read's finding and of a save's outcome, in the enums' order.
constexpr std::array<std::string_view, 4> kFoundWords = {"missing", "file", "read-only", "unusable"};
// Writing indexes both arrays by the enum's value and FromWord casts the position back, so a new
// enumerator needs its word at the same place, and reordering changes what existing records mean.
constexpr std::array<std::string_view, 3> kSavedWords = {"written", "refused", "failed"};

// Holds only for enums numbered from 0 without gaps: "refused" is found at position 1 and becomes
// FileSaved::Refused.
template <typename Outcome, std::size_t N>
std::optional<Outcome> FromWord(const std::array<std::string_view, N>& words, std::string_view word) {
  const auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  return static_cast<Outcome>(found - words.begin());
}

bool ReadStart(std::string_view value, InputRecord& record) {
  const auto time = ParseTimeOfDay(value, 4);
  if (time) record.start = *time;
  return time.has_value();
}

// Hours are not padded, the other parts have two digits: 9:05:03.07.
std::string WriteStart(const InputRecord& record) {
  const TimeOfDay& t = record.start;
  char time[32];
  std::snprintf(time, sizeof time, "%u:%02u:%02u.%02u", unsigned{t.hours}, unsigned{t.minutes},
                unsigned{t.seconds}, unsigned{t.hundredths});
  return time;
}

// "none" and an empty value differ: the first means there was no file, the second a file of no
// bytes, and WriteRecordBytes keeps the two apart in the same way.
bool ReadRecordBytes(std::string_view value, InputRecord& record) {
  std::vector<std::uint8_t> data;
  if (value == "none") {
    record.recordFile.reset();
  } else if (ParseHex(value, data)) {
    record.recordFile = std::move(data);
  } else {
    return false;
  }
  return true;
}

std::string WriteRecordBytes(const InputRecord& record) {
  return record.recordFile ? Hex(*record.recordFile) : "none";
}

bool ReadLanguage(std::string_view value, InputRecord& record) {
  const auto language = ParseLanguage(value);
  if (language) record.language = *language;
  return language.has_value();
}

std::string WriteLanguage(const InputRecord& record) {
  return std::string(LanguageName(record.language));
}

// The header's fields, one line each ("WORD VALUE"), by the versions that
// have them. A further field is one more row here and a member of
// InputRecord.
struct HeaderField {
  std::string_view word;
  // Both ends are included. Outside this range the word is not written, and the parser treats it
  // as an unknown item.
  unsigned firstVersion, lastVersion;
  bool required;
  const char* form;     // the line, for a reader who got it wrong
  const char* missing;  // what a record without the line lacks
  bool (*read)(std::string_view value, InputRecord& record);
  std::string (*write)(const InputRecord& record);
};

// The header is written in the order of these rows, but the parser takes the fields in any order.
// "record" exists in version 1 alone; from version 2 on, "read" and "save" lines carry what the
// files did.
constexpr std::array kHeaderFields = {
    HeaderField{"start", 1, kInputRecordVersion, true, "\"start H:MM:SS.hh\"", "the start time", ReadStart,
                WriteStart},
    HeaderField{"record", 1, 1, true, "\"record none\" or the file's bytes in hex", "the record file",
                ReadRecordBytes, WriteRecordBytes},
    HeaderField{"language", 2, kInputRecordVersion, false, "\"language cs\" or \"language en\"",
                "the language", ReadLanguage, WriteLanguage},
};

// The result points into kHeaderFields itself, never at a copy, because the parser subtracts the
// array's start from it to get the row's index.
const HeaderField* FieldOf(std::string_view word, unsigned version) {
  for (const HeaderField& field : kHeaderFields) {
    if (field.word == word && version >= field.firstVersion && version <= field.lastVersion) return &field;
  }
  return nullptr;
}

// "zirkovan-input N": the version, or 0 when the line is no such line.
unsigned VersionLine(std::string_view text) {
  if (NextWord(text) != kInputRecordMagic) return 0;
  std::uint64_t version = 0;
  // Version 0 is refused because 0 is the answer for a line that is no version line.
  if (!ParseWholeNumber(TrimBlanks(text), version, 255) || version == 0) return 0;
  return static_cast<unsigned>(version);
}

}  // namespace

FileEvent FileReadEvent(std::uint64_t afterTick, FileFound found, std::vector<std::uint8_t> bytes) {
  FileEvent event;
  event.afterTick = afterTick;
  event.found = found;
  event.bytes = std::move(bytes);
  return event;
}

FileEvent FileSaveEvent(std::uint64_t afterTick, FileSaved saved) {
  FileEvent event;
  event.afterTick = afterTick;
  // This flag decides which outcome counts: saved when it is set, found and bytes when it is not.
  event.save = true;
  event.saved = saved;
  return event;
}

// Looks at the first line alone, so a comment above the version line makes the answer no. A
// version newer than this program reads still counts, which leaves it to ParseInputRecord to say
// so.
bool StartsAsInputRecord(std::string_view text) {
  return VersionLine(StripComment(text.substr(0, text.find('\n')))) != 0;
}

std::string InputRecordHeader(const InputRecord& header) {
  std::string text = std::string(kInputRecordMagic) + " " + std::to_string(header.version) + "\n";
  for (const HeaderField& field : kHeaderFields) {
    if (header.version >= field.firstVersion && header.version <= field.lastVersion)
      text += std::string(field.word) + " " + field.write(header) + "\n";
  }
  return text;
}

std::string InputRecordLine(const TickKey& key) {
  // A break is known by its flag alone; its character and scan code are not written.
  if (key.key.ctrlBreak) return "break " + std::to_string(key.afterTick) + "\n";
  // The letter a with scan code 30 after tick 120 gives "key 120 97 30  # 'a'". Other members of
  // Key, such as the action, are not written and come back with their defaults.
  return "key " + std::to_string(key.afterTick) + " " + std::to_string(key.key.ascii) + " " +
         std::to_string(key.key.scan) + "  # " + Describe(key.key) + "\n";
}

std::string InputRecordLine(const FileEvent& event) {
  // Appended piece by piece: g++ 12 sees a false overlap (-Wrestrict) in a literal's sum.
  std::string line = event.save ? "save " : "read ";
  line += std::to_string(event.afterTick);
  line += ' ';
  if (event.save) {
    line += kSavedWords[static_cast<std::size_t>(event.saved)];
  } else {
    line += kFoundWords[static_cast<std::size_t>(event.found)];
    // An empty file is written as "read 7 file" with nothing after it, which parses back to no
    // bytes.
    if (event.found == FileFound::File && !event.bytes.empty()) {
      line += ' ';
      line += Hex(event.bytes);
    }
  }
  line += '\n';
  return line;
}

std::string InputRecordCloseLine(std::uint64_t afterTick) {
  return "close " + std::to_string(afterTick) + "\n";
}

// Merges two lists that must each be in tick order already, or the parser will refuse the result.
// At equal ticks file events go before keys: keys at 5 and 9 with events at 5, 7 and 12 come out
// as event 5, key 5, event 7, key 9, event 12.
std::string InputRecordText(const InputRecord& record) {
  std::string text = InputRecordHeader(record);
  std::size_t event = 0;
  for (const TickKey& key : record.keys) {
    for (; event < record.fileEvents.size() && record.fileEvents[event].afterTick <= key.afterTick; ++event)
      text += InputRecordLine(record.fileEvents[event]);
    text += InputRecordLine(key);
  }
  for (; event < record.fileEvents.size(); ++event) text += InputRecordLine(record.fileEvents[event]);
  // Has to come last, since the parser accepts no item after it.
  if (record.closedAfterTick) text += InputRecordCloseLine(*record.closedAfterTick);
  return text;
}

// On failure error says why, and record may be partly filled, so it is usable only after true.
bool ParseInputRecord(std::string_view all, InputRecord& record, std::string& error) {
  record = InputRecord{};
  record.version = 0;  // until the first line gives it
  std::array<bool, kHeaderFields.size()> given{};
  std::uint64_t lastTick = 0;
  for (int number = 1; !all.empty(); ++number) {
    const std::size_t end = std::min(all.find('\n'), all.size());
    const bool whole = end < all.size();
    const std::string_view line = all.substr(0, end);
    // Skips the newline too, but not past the end: for a last line "ab" without one, end + 1 is 3
    // and is held to 2.
    all.remove_prefix(std::min(end + 1, all.size()));
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    // Measured before the comment is stripped, so comments count towards the limit.
    if (line.size() > kMaxRunLineBytes)
      return fail("longer than " + std::to_string(kMaxRunLineBytes) + " bytes");
    std::string_view text = StripComment(line);
    if (text.empty()) continue;
    // Every line a recorder writes ends in a newline: a last line without
    // one was cut off, and could read as another key.
    if (!whole) return fail("cut off before its end (no newline after it)");
    if (record.version == 0) {
      record.version = VersionLine(text);
      if (record.version == 0)
        return fail("not an input record (expected \"" + std::string(kInputRecordMagic) + " " +
                    std::to_string(kInputRecordVersion) + "\")");
      if (record.version > kInputRecordVersion)
        return fail("version " + std::to_string(record.version) +
                    " is newer than this program reads (up to " + std::to_string(kInputRecordVersion) + ")");
      continue;
    }
    const std::string_view word = NextWord(text);
    // Tested ahead of the header fields so that they cannot follow a close either; comments and
    // blank lines still may.
    if (record.closedAfterTick) return fail("nothing may follow \"close\"");
    if (const HeaderField* field = FieldOf(word, record.version)) {
      if (!field->read(TrimBlanks(text), record)) return fail(std::string("expected ") + field->form);
      // Remembered by row for the check for required fields at the end. A field given again simply
      // replaces the earlier value.
      given[static_cast<std::size_t>(field - kHeaderFields.data())] = true;
      continue;
    }
    // Version 1 has no file events, so there these two words end up as unknown items.
    const bool fileEvent = record.version >= 2 && (word == "read" || word == "save");
    if (!fileEvent && word != "key" && word != "break" && word != "close")
      return fail("unknown item \"" + std::string(word) + "\"");
    std::uint64_t tick = 0;
    if (!ParseNumber(NextWord(text), tick, kMaxRunTick))
      return fail("expected a tick number up to " + std::to_string(kMaxRunTick));
    // Keys and file events share one running tick; equal ticks are fine.
    if (tick < lastTick) return fail("ticks must not go back");
    if (word != "close") lastTick = tick;
    if (word == "read") {
      FileEvent event = FileReadEvent(tick, FileFound::Missing);
      const auto found = FromWord<FileFound>(kFoundWords, NextWord(text));
      if (!found) return fail("expected \"read TICK missing|file HEX|read-only|unusable\"");
      event.found = *found;
      if (event.found == FileFound::File &&
          (!ParseHex(NextWord(text), event.bytes) || event.bytes.size() > kSmallFileBytes))
        return fail("expected the bytes read in hex, at most " + std::to_string(kSmallFileBytes));
      record.fileEvents.push_back(std::move(event));
    } else if (word == "save") {
      const auto saved = FromWord<FileSaved>(kSavedWords, NextWord(text));
      if (!saved) return fail("expected \"save TICK written|refused|failed\"");
      record.fileEvents.push_back(FileSaveEvent(tick, *saved));
    } else if (word == "key") {
      TickKey key;
      key.afterTick = tick;
      if (!ParseNumber(NextWord(text), key.key.ascii, std::uint8_t{255}) ||
          !ParseNumber(NextWord(text), key.key.scan, std::uint8_t{255}))
        return fail("expected \"key TICK CHARACTER SCANCODE\"");
      record.keys.push_back(key);
    } else if (word == "break") {
      TickKey key;
      key.afterTick = tick;
      key.key.ctrlBreak = true;
      record.keys.push_back(key);
    } else {
      record.closedAfterTick = tick;
    }
    // Catches leftovers of every event kind in one place, such as the 6 in "close 5 6" or hex
    // after "read 7 missing".
    if (!TrimBlanks(text).empty()) return fail("unexpected \"" + std::string(TrimBlanks(text)) + "\"");
  }
  // Reached when the text held nothing but blank lines and comments.
  if (record.version == 0) return error = "empty: not an input record", false;
  for (std::size_t i = 0; i < kHeaderFields.size(); ++i) {
    const HeaderField& field = kHeaderFields[i];
    // FieldOf leaves out fields the record's version does not have, so "record" is missed only in
    // version 1.
    if (field.required && !given[i] && FieldOf(field.word, record.version) != nullptr)
      return error = std::string(field.missing) + " is missing", false;
  }
  return true;
}

bool ParseInputRecord(std::istream& in, InputRecord& record, std::string& error) {
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string lives until the call returns, and record keeps its own copies of the
  // bytes, so no view outlasts it.
  return ParseInputRecord(std::string_view(text.str()), record, error);
}

}  // namespace pc
