/*
 * Splits and checks short pieces of text without copying them; each part of a time passes through
 * ParseWholeNumber, and a stripped line through TrimBlanks.
 */
#include "platform/run_text.hpp"

#include <array>
#include <charconv>

namespace pc {

bool ParseWholeNumber(std::string_view text, std::uint64_t& value, std::uint64_t limit) {
  std::uint64_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // An overflow arrives as an error and trailing characters fail the end check, so "12x" leaves
  // value untouched.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || n > limit) return false;
  value = n;
  return true;
}

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text, std::size_t fewestParts) {
  // Hours, minutes, seconds, hundredths, and the character that ends each.
  constexpr std::array<char, 3> kEnds = {':', ':', '.'};
  constexpr std::array<std::uint8_t, 4> kLimits = {23, 59, 59, 99};
  std::array<std::uint8_t, 4> parts{};
  std::size_t given = 0;
  for (;;) {
    // The fourth part takes all that is left, so the loop ends before given can overrun the
    // arrays.
    const std::size_t end = given < kEnds.size() ? text.find(kEnds[given]) : std::string_view::npos;
    std::uint64_t part = 0;
    if (!ParseWholeNumber(text.substr(0, end), part, kLimits[given])) return std::nullopt;
    // Hundredths are a plain number, not a decimal fraction: "1:2:3.5" gives 5, not 50.
    parts[given] = static_cast<std::uint8_t>(part);
    ++given;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (given < fewestParts) return std::nullopt;
  return TimeOfDay{parts[0], parts[1], parts[2], parts[3]};
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string_view StripComment(std::string_view line) {
  // Without a '#', find returns npos and substr keeps the whole line.
  return TrimBlanks(line.substr(0, line.find('#')));
}

}  // namespace pc
