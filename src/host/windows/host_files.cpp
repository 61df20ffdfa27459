// The program's small files on Windows, by the POSIX host's rules in
// Windows' terms (host/posix/host_files.cpp says why each rule is there).
//
// A file is saved in place: one WriteFile at offset 0, then SetEndOfFile and
// FlushFileBuffers; nothing is written beside it. What counts as the
// program's file: a disk file (GetFileType) without FILE_ATTRIBUTE_READONLY,
// which is read-only for every player as DOS's attribute was. A reparse point
// (a symbolic link, a junction) under the name is never followed: links on
// Windows need rights a player rarely has, and the game never needs one. A
// missing file is created with CREATE_NEW, so never through a dangling link.
// Names are UTF-8 inside the program and passed to Windows as UTF-16.

#include "host/host_files.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/wide_names.hpp"
#include "platform/platform.hpp"

namespace pc::host {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now: a close that fails may have lost written bytes.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
constexpr DWORD kNotTheRecord = kNoFile | FILE_ATTRIBUTE_READONLY;

FileFound Look(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? FileFound::Missing : FileFound::Unusable;
  }
  if ((attributes & kNoFile) != 0) return FileFound::Unusable;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? FileFound::ReadOnly : FileFound::File;
}

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The reparse point itself is opened, never what it points to.
constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// Whether the opened handle is the program's file: a disk file, neither a
// folder, a reparse point nor read-only (the name may have changed since
// the look).
bool IsTheRecord(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) != 0 && (info.dwFileAttributes & kNotTheRecord) == 0;
}

HANDLE OpenExisting(const std::wstring& name, DWORD access) {
  Handle handle(CreateFileW(name.c_str(), access, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr));
  if (!handle.Valid() || !IsTheRecord(handle.Get())) return INVALID_HANDLE_VALUE;
  return handle.Release();
}

std::size_t ReadAt0(HANDLE handle, std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    DWORD n = 0;
    if (!::ReadFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, &at) || n == 0)
      break;
    done += n;
  }
  return done;
}

bool WriteAt0(HANDLE handle, std::span<const std::uint8_t> bytes, DWORD* written) {
  OVERLAPPED at{};
  *written = 0;
  return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), written, &at) != 0;
}

bool CutAt(HANDLE handle, std::size_t length) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
}

}  // namespace

FileFound ReadFile(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length) {
  const std::wstring wide = Widen(name);
  if (const FileFound found = Look(wide); found != FileFound::File) return found;
  // Opened for writing too: a file that cannot be read for update counts as
  // no file, as on DOS.
  Handle handle(OpenExisting(wide, GENERIC_READ | GENERIC_WRITE));
  if (!handle.Valid()) return FileFound::Unusable;
  length = ReadAt0(handle.Get(), bytes);
  return FileFound::File;
}

FileSaved SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kSmallFileBytes) return FileSaved::Refused;
  const std::wstring wide = Widen(name);
  const FileFound found = Look(wide);
  if (found != FileFound::File && found != FileFound::Missing) return FileSaved::Refused;
  const bool created = found == FileFound::Missing;
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
  Handle handle(created ? CreateFileW(wide.c_str(), kAccess, kShare, nullptr, CREATE_NEW, kFlags, nullptr)
                        : OpenExisting(wide, kAccess));
  if (!handle.Valid()) {
    // No room for a new file is a full disk; anything else refuses the save.
    const DWORD error = GetLastError();
    return created && (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) ? FileSaved::Failed
                                                                                    : FileSaved::Refused;
  }
  std::array<std::uint8_t, kSmallFileBytes> old{};
  const std::size_t oldLength = created ? 0 : ReadAt0(handle.Get(), std::span(old).first(bytes.size()));
  DWORD written = 0;
  const bool wrote = WriteAt0(handle.Get(), bytes, &written);
  if (written > 0 && written < bytes.size()) {
    // Cut short: the old bytes go back, so the file is never half old and half new.
    DWORD restored = 0;
    WriteAt0(handle.Get(),
             std::span<const std::uint8_t>(old).first(std::min<std::size_t>(written, oldLength)), &restored);
    if (written > oldLength) CutAt(handle.Get(), oldLength);
  }
  const bool saved = wrote && written == bytes.size() && CutAt(handle.Get(), bytes.size()) &&
                     FlushFileBuffers(handle.Get()) != 0;
  if (!saved && created) {
    // A file this save created and could not fill goes again: through the
    // handle, so never another file that has meanwhile taken the name.
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &gone, sizeof gone);
  }
  return handle.Close() && saved ? FileSaved::Written : FileSaved::Failed;
}

}  // namespace pc::host
