// A recording's file, written a line at a time.
#include "host/recording_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/posix/fd_io.hpp"

namespace pc::host {

RecordingFile::~RecordingFile() {
  Finish();
}

bool RecordingFile::Open(const std::filesystem::path& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

// Each line goes out at once, so a run that ends badly still leaves its keys.
void RecordingFile::WriteLine(std::string_view line) {
  if (fd_ < 0 || writeError_ != 0) return;
  if (!WriteFully(fd_, line.data(), line.size())) writeError_ = errno != 0 ? errno : EIO;
}

std::optional<std::string> RecordingFile::Finish() {
  if (fd_ < 0) return std::nullopt;
  if (::close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
  fd_ = -1;
  if (writeError_ == 0) return std::nullopt;
  return path_.string() + ": " + std::strerror(writeError_);
}

}  // namespace pc::host
