// A recording's file on Windows, by the POSIX host's rules in Windows' terms:
// written to a temporary file beside the name (made with _O_EXCL, so never
// one that exists) and moved over the name at the end; the name takes a
// recording only where nothing is or over a disk file that already holds
// one (its first line says so), never over a reparse point, a folder or a
// device. Binary mode throughout: the lines end in '\n' as on every host.
#include "host/recording_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "host/recording_rules.hpp"
#include "host/utf8_paths.hpp"
#include "host/windows/wide_names.hpp"
#include "platform/input_record.hpp"

namespace pc::host {
namespace {

using recording::Said;
using Over = RecordingFile::Over;

std::optional<std::string> NameRefusal(const std::wstring& name, const std::string& shown, Over over) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return Said(shown, "cannot be looked at");
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return over == Over::Recording ? recording::NotARecording(shown) : recording::NotAFileOfYours(shown);
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return recording::ReadOnly(shown);
  const HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Said(shown, "cannot be read");
  std::array<char, recording::kStartBytes> start{};
  DWORD read = 0;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  if (over == Over::OwnFile) {
    CloseHandle(file);
    return disk ? std::nullopt : std::optional(recording::NotAFileOfYours(shown));
  }
  if (disk) ::ReadFile(file, start.data(), static_cast<DWORD>(start.size()), &read, nullptr);
  CloseHandle(file);
  if (!disk || !StartsAsInputRecord({start.data(), read})) return recording::NotARecording(shown);
  return std::nullopt;
}

}  // namespace

RecordingFile::~RecordingFile() {
  Finish();
}

std::optional<std::string> RecordingFile::Refusal(const std::filesystem::path& path, Over over) {
  if (path.filename().empty()) return recording::NamesNoFile(Utf8Of(path));
  return NameRefusal(path.wstring(), Utf8Of(path), over);
}

bool RecordingFile::Open(const std::filesystem::path& path, std::string& error) {
  if (auto refusal = Refusal(path, over_)) {
    error = *refusal;
    return false;
  }
  name_ = Narrow(path.wstring());
  shownPath_ = Utf8Of(path);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  for (int attempt = 0; attempt < recording::kMaxTemporaryTries && fd_ < 0; ++attempt) {
    // Appended, not added to a literal: g++ 12 sees a false overlap (-Wrestrict) there.
    std::string hidden = ".";
    hidden.append(Utf8Of(path.filename())).append(".").append(std::to_string(_getpid()));
    hidden.append("-").append(std::to_string(attempt));
    const std::wstring temporary = (folder / Widen(hidden)).wstring();
    temporary_ = Narrow(temporary);
    fd_ = ::_wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error = Said(shownPath_, std::strerror(errno));
    return false;
  }
  return true;
}

// Each line goes out at once, so a run that ends badly still leaves its keys
// in the temporary file.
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

void RecordingFile::Abandon(int error) {
  if (writeError_ == 0) writeError_ = error != 0 ? error : EIO;
}

std::optional<std::string> RecordingFile::Finish() {
  if (fd_ < 0) return std::nullopt;
  if (writeError_ == 0 && ::_commit(fd_) != 0) writeError_ = errno;
  if (::_close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
  fd_ = -1;
  const std::wstring name = Widen(name_), temporary = Widen(temporary_);
  std::optional<std::string> problem;
  if (writeError_ != 0) {
    problem = Said(shownPath_, std::strerror(writeError_));
  } else if (auto refusal = NameRefusal(name, shownPath_, over_)) {
    problem = *refusal;  // something else took the name meanwhile
  } else if (!MoveFileExW(temporary.c_str(), name.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    problem = Said(shownPath_, "cannot be put in place");
  }
  if (problem) _wremove(temporary.c_str());
  return problem;
}

}  // namespace pc::host
