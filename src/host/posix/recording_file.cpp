// A recording's file, made beside the name and renamed over it at the end.
#include "host/recording_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/posix/fd_io.hpp"
#include "host/posix/folder_walk.hpp"
#include "host/recording_rules.hpp"
#include "platform/input_record.hpp"
#include "platform/run_text.hpp"

namespace pc::host {
namespace {

using recording::Said;

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

using Over = RecordingFile::Over;

std::string FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path().string() : ".";
}

// Why name in folder may not take the file, or nothing: it is free, or a
// regular file of the running user's with a write permission, and for a
// recording one whose first line marks a recording.
std::optional<std::string> NameRefusal(int folder, const std::string& name, const std::string& shown,
                                       Over over) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Said(shown, std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return over == Over::Recording ? recording::NotARecording(shown) : recording::NotAFileOfYours(shown);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return recording::ReadOnly(shown);
  if (over == Over::OwnFile) return std::nullopt;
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

// Takes away the temporary files of name (".NAME.PROCESS-ATTEMPT") that
// runs of the user's left when they were killed: those of a process that
// is gone.
void SweepStale(int folder, const std::string& name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  const std::string prefix = "." + name + ".";
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view found = entry->d_name;
    if (!found.starts_with(prefix)) continue;
    const std::string_view rest = found.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    std::uint64_t process = 0, attempt = 0;
    if (dash == std::string_view::npos || !ParseWholeNumber(rest.substr(0, dash), process, 1u << 30) ||
        !ParseWholeNumber(rest.substr(dash + 1), attempt, recording::kMaxTemporaryTries))
      continue;
    if (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH) continue;  // still running
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      stale.emplace_back(found);
  }
  ::closedir(entries);
  for (const std::string& file : stale) ::unlinkat(folder, file.c_str(), 0);
}

}  // namespace

RecordingFile::~RecordingFile() {
  Finish();
}

std::optional<std::string> RecordingFile::Refusal(const std::filesystem::path& path, Over over) {
  if (path.filename().empty()) return recording::NamesNoFile(path.string());
  std::string why;
  const int folder = OpenFolderByOwnLinks(FolderOf(path), why);
  if (folder < 0) return Said(FolderOf(path), why.c_str());
  auto refusal = NameRefusal(folder, path.filename().string(), path.string(), over);
  ::close(folder);
  return refusal;
}

bool RecordingFile::Open(const std::filesystem::path& path, std::string& error) {
  if (auto refusal = Refusal(path, over_)) {
    error = *refusal;
    return false;
  }
  std::string why;
  folder_ = OpenFolderByOwnLinks(FolderOf(path), why);
  if (folder_ < 0) {
    error = Said(FolderOf(path), why.c_str());
    return false;
  }
  name_ = path.filename().string();
  shownPath_ = path.string();
  SweepStale(folder_, name_);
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

void RecordingFile::Abandon(int error) {
  if (writeError_ == 0) writeError_ = error != 0 ? error : EIO;
}

std::optional<std::string> RecordingFile::Finish() {
  if (fd_ < 0) return std::nullopt;
  if (writeError_ == 0 && ::fsync(fd_) != 0) writeError_ = errno;
  if (::close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
  fd_ = -1;
  std::optional<std::string> problem;
  if (writeError_ != 0) {
    problem = Said(shownPath_, std::strerror(writeError_));
  } else if (auto refusal = NameRefusal(folder_, name_, shownPath_, over_)) {
    problem = *refusal;  // something else took the name meanwhile
  } else if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    problem = Said(shownPath_, std::strerror(errno));
  } else {
    // The rename made lasting; the walk's descriptor serves no sync.
    if (const int synced = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); synced >= 0) {
      ::fsync(synced);
      ::close(synced);
    }
  }
  if (problem) ::unlinkat(folder_, temporary_.c_str(), 0);
  ::close(folder_);
  folder_ = -1;
  return problem;
}

}  // namespace pc::host
