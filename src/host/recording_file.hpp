// A recording's file (host/posix/recording_file.cpp; Windows keeps the same
// rules in its terms, host/windows/recording_file.cpp; the words both say are
// in host/recording_rules.hpp): the lines of a recorded run
// (run_input.hpp), written as they happen to a temporary file beside the
// named one and put in its place at the end.
//
// The name is never followed: a recording goes only where nothing is, or
// over a regular file of the running user's that already holds a recording
// (its first line says so), so a link planted in a shared folder, the
// record file or a player's notes are never written through or over. The
// temporary file is made with O_CREAT | O_EXCL | O_NOFOLLOW in the folder's
// own descriptor, and renamed over the name once the run has ended, by any
// way out the program sees (its end, a close, Ctrl+Break, a stop signal);
// a write that failed (a full disk) leaves the old file as it was, and is
// said at the end.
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

  // Why a recording may not go to path, or nothing: to be asked before
  // anything starts. Open asks again.
  static std::optional<std::string> Refusal(const std::filesystem::path& path);
  // Makes the temporary file; false (with error) when it cannot be made or
  // the name may not take a recording.
  bool Open(const std::filesystem::path& path, std::string& error);
  void WriteLine(std::string_view line) override;
  // Puts the recording in place (or takes the temporary file away when a
  // write failed); what went wrong, to be said then, or nothing.
  std::optional<std::string> Finish();

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::string name_, temporary_, shownPath_;
  int writeError_ = 0;
};

}  // namespace pc::host
