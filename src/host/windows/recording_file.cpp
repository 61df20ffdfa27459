// A recording's file on Windows, written a line at a time in binary mode,
// so its lines end in '\n' as on every host.
#include "host/recording_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pc::host {

RecordingFile::~RecordingFile() {
  Finish();
}

bool RecordingFile::Open(const std::filesystem::path& path, std::string& error) {
  fd_ = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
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
  const char* at = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const int n = ::_write(fd_, at, static_cast<unsigned>(left));
    if (n <= 0) {
      writeError_ = errno != 0 ? errno : EIO;
      return;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<std::string> RecordingFile::Finish() {
  if (fd_ < 0) return std::nullopt;
  if (::_close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
  fd_ = -1;
  if (writeError_ == 0) return std::nullopt;
  return path_.string() + ": " + std::strerror(writeError_);
}

}  // namespace pc::host
