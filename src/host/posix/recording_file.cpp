// A recording's file, made beside the name and renamed over it at the end.
#include "host/recording_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/posix/fd_io.hpp"
#include "host/recording_rules.hpp"
#include "platform/input_record.hpp"

namespace pc::host {
namespace {

using recording::Said;

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The folder of path, opened for the *at calls.
int OpenFolder(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Why name in folder may not take a recording, or nothing: it is free, or a
// regular file of the running user's whose first line marks a recording.
std::optional<std::string> NameRefusal(int folder, const std::string& name, const std::string& shown) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Said(shown, std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return recording::NotARecording(shown);
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Said(shown, std::strerror(errno));
  std::array<char, recording::kStartBytes> start{};
  struct stat opened {};
  const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
  const std::size_t read = same ? ReadFullyAt(fd, start.data(), start.size(), 0) : 0;
  ::close(fd);
  if (!same || !StartsAsInputRecord({start.data(), read})) return recording::NotARecording(shown);
  return std::nullopt;
}

}  // namespace

RecordingFile::~RecordingFile() {
  Finish();
}

std::optional<std::string> RecordingFile::Refusal(const std::filesystem::path& path) {
  if (path.filename().empty()) return recording::NamesNoFile(path.string());
  const int folder = OpenFolder(path);
  if (folder < 0) return Said(path.parent_path().string(), std::strerror(errno));
  auto refusal = NameRefusal(folder, path.filename().string(), path.string());
  ::close(folder);
  return refusal;
}

bool RecordingFile::Open(const std::filesystem::path& path, std::string& error) {
  if (auto refusal = Refusal(path)) {
    error = *refusal;
    return false;
  }
  folder_ = OpenFolder(path);
  if (folder_ < 0) {
    error = Said(path.parent_path().string(), std::strerror(errno));
    return false;
  }
  name_ = path.filename().string();
  shownPath_ = path.string();
  // A name of its own beside the recording's, never one that exists.
  for (int attempt = 0; attempt < recording::kMaxTemporaryTries && fd_ < 0; ++attempt) {
    temporary_ = "." + name_ + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd_ = ::openat(folder_, temporary_.c_str(), kCreateFlags, 0644);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error = Said(shownPath_, std::strerror(errno));
    ::close(folder_);
    folder_ = -1;
    return false;
  }
  return true;
}

// Each line goes out at once, so a run that ends badly still leaves its keys
// in the temporary file.
void RecordingFile::WriteLine(std::string_view line) {
  if (fd_ < 0 || writeError_ != 0) return;
  if (!WriteFully(fd_, line.data(), line.size())) writeError_ = errno != 0 ? errno : EIO;
}

std::optional<std::string> RecordingFile::Finish() {
  if (fd_ < 0) return std::nullopt;
  if (writeError_ == 0 && ::fsync(fd_) != 0) writeError_ = errno;
  if (::close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
  fd_ = -1;
  std::optional<std::string> problem;
  if (writeError_ != 0) {
    problem = Said(shownPath_, std::strerror(writeError_));
  } else if (auto refusal = NameRefusal(folder_, name_, shownPath_)) {
    problem = *refusal;  // something else took the name meanwhile
  } else if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    problem = Said(shownPath_, std::strerror(errno));
  } else {
    ::fsync(folder_);
  }
  if (problem) ::unlinkat(folder_, temporary_.c_str(), 0);
  ::close(folder_);
  folder_ = -1;
  return problem;
}

}  // namespace pc::host
