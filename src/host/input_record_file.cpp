/*
 * Loads the file into memory under a size bound and parses it only when it was read whole.
 */
#include "host/input_record_file.hpp"

#include <algorithm>

#include "host/bounded_file.hpp"
#include "host/utf8_paths.hpp"

namespace pc::host {

bool ReadInputRecord(const std::filesystem::path& path, InputRecord& record, std::string& error) {
  std::string text;
  const FileRead read = ReadRegularFile(path, kMaxRunFileBytes, text);
  // Appended, not added to a literal: g++ 12 sees a false overlap (-Wrestrict) there.
  const std::string name = Utf8Of(path);
  if (read == FileRead::TooLarge) {
    const auto line = std::count(text.begin(), text.end(), '\n') + 1;
    error = name;
    error.append(": line ").append(std::to_string(line)).append(": the file goes on beyond ");
    error.append(std::to_string(kMaxRunFileBytes >> 20)).append(" MB");
    return false;
  }
  if (read != FileRead::Read) {
    error = "cannot read ";
    error.append(name).append(": ").append(FileReadProblem(read, kMaxRunFileBytes));
    return false;
  }
  if (!ParseInputRecord(std::string_view(text), record, error)) {
    // Built in a temporary, since error still holds the parser's message that goes after the name.
    error = std::string(name).append(": ").append(error);
    return false;
  }
  return true;
}

}  // namespace pc::host
