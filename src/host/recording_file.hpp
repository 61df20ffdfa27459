// A recording's file on a POSIX host: the lines of a recorded run as they
// happen (run_input.hpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_input.hpp"

namespace pc::host {

class RecordingFile final : public RecordWriter {
 public:
  RecordingFile() = default;
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Starts the file; false (with error) when it cannot be made.
  bool Open(const std::filesystem::path& path, std::string& error);
  void WriteLine(std::string_view line) override;
  // Ends the file; what went wrong on the way, to be said then, or nothing.
  std::optional<std::string> Finish();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  int writeError_ = 0;
};

}  // namespace pc::host
