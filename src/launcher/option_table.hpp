// Command lines read by a table of options with getopt_long, and the help
// lines made from the same table: for the game binary and the headless runner
// alike, so both take "--opt value", "--opt=value", abbreviations and
// clustered short options the same way.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct OptionName {
  std::string_view name;       // the long name, without the dashes
  char shortName;              // 0 when there is none
  std::string_view valueName;  // the value's name in the help; empty for an option without one
  std::string_view help;       // lines after the first start with '\n'
};

// Reads argv's options one by one, in order.
class OptionReader {
 public:
  OptionReader(int argc, char* const* argv, std::span<const OptionName> names);
  // Steps to the next option: false at the end or at a misuse, which
  // Problem() then names ("unknown option '--x'", "option '--x' needs a
  // value", "option '--x' takes no value", "unexpected argument 'x'").
  bool Next();
  std::size_t Row() const { return row_; }      // the option's row in the table
  const char* Value() const { return value_; }  // its value; "" for one without
  const std::string& Problem() const { return problem_; }

 private:
  int argc_;
  char* const* argv_;
  std::span<const OptionName> names_;
  std::vector<option> longOptions_;
  std::string shortOptions_;
  std::size_t row_ = 0;
  const char* value_ = "";
  std::string problem_;
};

// "'--name'", as the messages quote an option.
std::string Quoted(const OptionName& option);
// A word of the player's as a message shows it: control characters (and
// DEL) written as \xNN, so a message never moves the cursor, clears the
// screen or changes the terminal.
std::string ShownWord(std::string_view word);

// The table's help lines: "  -h, --help" or "      --name VALUE", each
// option's help from the given column on (or two spaces after a longer
// name), its further lines indented to that column.
std::string OptionHelp(std::span<const OptionName> names, std::size_t column);

}  // namespace launcher
