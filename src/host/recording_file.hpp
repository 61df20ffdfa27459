// A recording's file (host/posix/recording_file.cpp; Windows keeps the same
// rules in its terms, host/windows/recording_file.cpp; the words both say are
// in host/recording_rules.hpp): the lines of a recorded run
// (run_input.hpp), written as they happen to a temporary file beside the
// named one and put in its place at the end.
//
// The name is never followed: a recording goes only where nothing is, or
// over a regular file of the running user's, not read-only, that already
// holds a recording (its first line says so), so a link planted in a shared
// folder, the record file or a player's notes are never written through or
// over. The folder is opened by the record's rule for links
// (host/posix/folder_walk.hpp). The temporary file is made with O_CREAT |
// O_EXCL | O_NOFOLLOW in the folder's own descriptor, and renamed over the
// name once the run has ended, by any way out the program sees (its end, a
// close, Ctrl+Break, a stop signal); a write that failed (a full disk)
// leaves the old file as it was, and is said at the end. A temporary file
// left by a run that was killed is taken away by the next one.
//
// The runner's pictures are written the same way (Over::OwnFile): they may
// go over any regular file of the user's that is not read-only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/record_writer.hpp"

namespace pc::host {

class RecordingFile final : public RecordWriter {
 public:
  // What the file may go over, besides a free name: an earlier recording,
  // or any file of the user's.
  enum class Over : std::uint8_t { Recording, OwnFile };
  explicit RecordingFile(Over over = Over::Recording) : over_(over) {}
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Why the file may not go to path, or nothing: to be asked before
  // anything starts. Open asks again.
  static std::optional<std::string> Refusal(const std::filesystem::path& path, Over over = Over::Recording);
  // Makes the temporary file; false (with error) when it cannot be made or
  // the name may not take a recording.
  bool Open(const std::filesystem::path& path, std::string& error);
  void WriteLine(std::string_view line) override;
  // The temporary file, for a writer of its own (which gets a duplicate);
  // a write that failed is told with Abandon, and the old file stays.
  int Descriptor() const { return fd_; }
  void Abandon(int error);
  // Puts the recording in place (or takes the temporary file away when a
  // write failed); what went wrong, to be said then, or nothing.
  std::optional<std::string> Finish();

 private:
  Over over_;
  int folder_ = -1;
  int fd_ = -1;
  std::string name_, temporary_, shownPath_;
  int writeError_ = 0;
};

}  // namespace pc::host
