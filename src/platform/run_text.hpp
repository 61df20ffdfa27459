// The pieces the text forms of a run (an input record, the headless
// runner's options and scripts) are read with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace pc {

// A whole number, decimal digits only, at most `limit`.
bool ParseWholeNumber(std::string_view text, std::uint64_t& value, std::uint64_t limit);
// A time of day H:MM:SS.hh, of which the first `fewestParts` parts must be
// given (the rest are 0 when left off).
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text, std::size_t fewestParts);
// Text without the blanks (spaces, tabs, carriage returns) around it.
std::string_view TrimBlanks(std::string_view text);
// A line without its '#' comment and the white space around it.
std::string_view StripComment(std::string_view line);

}  // namespace pc
