/*
 * Turns a table of options into getopt_long's two descriptions, steps through argv with them, and
 * prints the same table as aligned help. The long-option rows stand in the table's order, so a
 * returned value leads back to a table index. Reading runs on getopt's global state, so one reader
 * has to finish before another starts. Words quoted from argv are escaped before they enter a
 * message.
 */
#include "launcher/option_table.hpp"

#include <algorithm>

namespace launcher {
namespace {

// getopt_long's value for an option without a short name.
constexpr int kLongOnly = 256;

}  // namespace

OptionReader::OptionReader(int argc, char* const* argv, std::span<const OptionName> names)
    : argc_(argc),
      argv_(argv),
      names_(names),
      shortOptions_(":") {  // ':': a missing value is reported as ':'
  for (std::size_t i = 0; i < names.size(); ++i) {
    const OptionName& row = names[i];
    const int hasArg = row.valueName.empty() ? no_argument : required_argument;
    // A long-only option gets 256 plus its index, above any character code, so it cannot collide
    // with a short name: index 3 gives 259.
    const int value = row.shortName != 0 ? row.shortName : kLongOnly + static_cast<int>(i);
    longOptions_.push_back({row.name.data(), hasArg, nullptr, value});
    if (row.shortName != 0) {
      shortOptions_ += row.shortName;
      if (hasArg == required_argument) shortOptions_ += ':';
    }
  }
  // getopt_long stops reading the array at this zero row.
  longOptions_.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;
  optind = 0;  // start afresh, also when read before
}

bool OptionReader::Next() {
  // Also sets row_. Answers null for 0, which no row carries as its value.
  auto rowOf = [this](int value) -> const OptionName* {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (longOptions_[i].val == value) {
        row_ = i;
        return &names_[i];
      }
    }
    return nullptr;
  };
  const int c = getopt_long(argc_, argv_, shortOptions_.c_str(), longOptions_.data(), nullptr);
  if (c == -1) {
    if (optind < argc_) problem_ = "unexpected argument '" + ShownWord(argv_[optind]) + "'";
    return false;
  }
  if (c == '?' || c == ':') {
    // getopt_long leaves the option's value in optopt, 0 for an unknown long
    // option, whose word is then the one just passed.
    const OptionName* row = rowOf(optopt);
    if (c == ':') {
      problem_ = "option " + Quoted(*row) + " needs a value";
    } else if (optopt == 0) {
      const std::string_view word = argv_[optind - 1];
      problem_ = "unknown option '" + ShownWord(word.substr(0, word.find('='))) + "'";
    } else if (row != nullptr) {
      problem_ = "option " + Quoted(*row) + " takes no value";
    } else {
      problem_ = "unknown option '-" + ShownWord(std::string(1, static_cast<char>(optopt))) + "'";
    }
    return false;
  }
  const OptionName& row = *rowOf(c);
  value_ = optarg != nullptr ? optarg : "";
  // An empty value, as in "--scale=", counts as missing, so a caller never gets one for an option
  // that takes a value.
  if (!row.valueName.empty() && *value_ == 0) {
    problem_ = "option " + Quoted(row) + " needs a value";
    return false;
  }
  return true;
}

std::string ShownWord(std::string_view word) {
  std::string shown;
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, which keeps UTF-8 whole; ESC, 0x1b, becomes \x1b.
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 15];
  }
  return shown;
}

std::string Quoted(const OptionName& option) {
  return "'--" + std::string(option.name) + "'";
}

std::string OptionHelp(std::span<const OptionName> names, std::size_t column) {
  std::string text;
  for (const OptionName& row : names) {
    std::string line = row.shortName != 0 ? std::string("  -") + row.shortName + ", " : std::string(6, ' ');
    line += "--";
    line += row.name;
    if (!row.valueName.empty()) {
      line += ' ';
      line += row.valueName;
    }
    // At column 24, "  -h, --help" is 12 characters and gets 12 spaces; a 30-character name is
    // padded to 32 instead.
    line.resize(std::max(column, line.size() + 2), ' ');
    std::string_view help = row.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      line += help.substr(0, end);
      line += '\n';
      line += std::string(column, ' ');
    }
    text += line;
    text += help;
    text += '\n';
  }
  return text;
}

}  // namespace launcher
