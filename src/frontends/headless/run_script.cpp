// Reading the headless runner's times, keys and scripts.
#include "frontends/headless/run_script.hpp"

#include <sstream>

#include "platform/pc_scancodes.hpp"
#include "platform/run_text.hpp"

namespace pc {
namespace {

// Only A to Z are folded, on both sides; other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The first unit whose suffix fits decides. When its digits fail no other unit is tried, so "12xs"
// is refused under "s". A fraction of a clock is dropped.
std::optional<std::int64_t> ParseRunTime(std::string_view text, TimeProblem& problem) {
  struct Unit {
    std::string_view suffix;
    std::int64_t clocksPer;  // per unit, divided by perDivisor
    std::int64_t perDivisor;
  };
  // The order matters: with "s" ahead of "ms", "1500ms" would be read as seconds with the digits
  // "1500m". The empty suffix fits every text, so it must stay last.
  static constexpr Unit kUnits[] = {
      {"ms", kPitInputHz, 1000},
      {"t", kClocksPerFastTick, 1},
      {"s", kPitInputHz, 1},
      {"", kPitInputHz, 1000},
  };
  problem = TimeProblem::Malformed;
  for (const Unit& unit : kUnits) {
    if (!text.ends_with(unit.suffix)) continue;
    const std::string_view digits = text.substr(0, text.size() - unit.suffix.size());
    std::uint64_t n = 0;
    // The product stays below kMaxRunClocks times a thousand: in range.
    if (!ParseWholeNumber(digits, n,
                          static_cast<std::uint64_t>(kMaxRunClocks / unit.clocksPer * unit.perDivisor))) {
      // Digits alone that still fail count as over the limit; an empty number, as in a bare "ms",
      // stays Malformed.
      const bool allDigits =
          !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
      if (allDigits) problem = TimeProblem::TooLarge;
      return std::nullopt;
    }
    problem = TimeProblem::None;
    return static_cast<std::int64_t>(n) * unit.clocksPer / unit.perDivisor;
  }
  return std::nullopt;
}

// The bound is the quotient ParseRunTime takes as its limit for "s", rounded down to whole
// seconds.
std::string TooLargeTimeMessage(std::string_view text) {
  return "time '" + std::string(text) + "' is too large (at most " +
         std::to_string(kMaxRunClocks / kPitInputHz) + "s)";
}

std::optional<Key> ParseKeyName(std::string_view name) {
  struct Named {
    std::string_view name;
    Key (*make)();
  };
  static constexpr Named kNamed[] = {
      {"Enter", KeyEnter},
      {"Esc", KeyEsc},
      {"Space", [] { return KeyChar(' '); }},
      {"Tab", [] { return KeyChar('\t'); }},
      {"Backspace", [] { return KeyChar('\b'); }},
      {"Ctrl+C", KeyCtrlC},
      {"Ctrl+Break", KeyCtrlBreak},
  };
  for (const Named& key : kNamed) {
    if (SameName(name, key.name)) return key.make();
  }
  // The cursor keys by the shared table's names, plain or with "Ctrl+".
  constexpr std::string_view kCtrl = "Ctrl+";
  // Strictly longer than the prefix, so a bare "Ctrl+" does not leave an empty name to look up.
  // "Ctrl+Left" looks up "Left" and takes its withCtrl code.
  const bool ctrl = name.size() > kCtrl.size() && SameName(name.substr(0, kCtrl.size()), kCtrl);
  for (const scan::CursorKeyCodes& key : scan::kCursorKeys) {
    if (SameName(ctrl ? name.substr(kCtrl.size()) : name, key.name)) {
      return ExtendedKey(ctrl ? key.withCtrl : key.plain);
    }
  }
  // Codes 33 to 126, with the case kept, unlike the names above. A space must be written "Space".
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return KeyChar(name[0]);
  return std::nullopt;
}

// rest is a view into text and keeps later separators: "3s  Up" with two spaces leaves " Up",
// which ParseKeyName refuses. An empty rest gives false even though problem is None and atClocks
// is set.
bool SplitTimed(std::string_view text, char separator, std::int64_t& atClocks, std::string_view& rest,
                TimeProblem& problem) {
  problem = TimeProblem::Malformed;
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  auto time = ParseRunTime(text.substr(0, at), problem);
  if (!time) return false;
  atClocks = *time;
  rest = text.substr(at + 1);
  return !rest.empty();
}

// Keys stay in file order and their times are not compared. After a failure script may hold the
// keys read before the bad line.
bool ParseRunScript(std::string_view name, std::string text, RunScript& script, std::string& error) {
  script = RunScript{};
  const std::string file(name);
  if (StartsAsInputRecord(text)) {
    // text can be moved from here because this branch always returns before the line loop needs
    // it.
    std::istringstream in(std::move(text));
    InputRecord record;
    if (!ParseInputRecord(in, record, error)) return error = file + ": " + error, false;
    script.replay = std::move(record);
    return true;
  }
  std::string_view rest = text;
  for (int number = 1; !rest.empty(); ++number) {
    // A last line without a newline ends where the text does, and the same cap keeps remove_prefix
    // in range.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::string where = file + ":" + std::to_string(number) + ": ";
    if (line.size() > kMaxRunLineBytes)
      return error = where + "longer than " + std::to_string(kMaxRunLineBytes) + " bytes", false;
    const std::string_view item = StripComment(line);
    if (item.empty()) continue;
    ScriptedKey key{};
    std::string_view keyName;
    TimeProblem problem = TimeProblem::None;
    std::optional<Key> parsed;
    if (SplitTimed(item, ' ', key.atClocks, keyName, problem)) parsed = ParseKeyName(keyName);
    if (!parsed) {
      error = problem == TimeProblem::TooLarge ? TooLargeTimeMessage(item) : where + "expected \"TIME KEY\"";
      return false;
    }
    key.key = *parsed;
    script.keys.push_back(key);
  }
  return true;
}

}  // namespace pc
