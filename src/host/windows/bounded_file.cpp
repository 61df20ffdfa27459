// Bounded reads of disk files on Windows: a pipe, console or device under
// the name is never read or waited on.
#include "host/bounded_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>

namespace pc::host {
namespace {

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& text) {
  text.clear();
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  }
  FileRead result = FileRead::Read;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result = FileRead::NotRegular;
  } else {
    // The size is only a first guess: the read itself is what is bounded.
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, maxBytes)) + 1);
    std::size_t done = 0;
    for (;;) {
      DWORD n = 0;
      const auto want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
      if (!ReadFile(file, text.data() + done, want, &n, nullptr)) {
        errno = ErrnoOf(GetLastError());
        result = FileRead::Failed;
        break;
      }
      done += n;
      if (n == 0 || text.size() > maxBytes) break;  // the end, or one byte too many
      if (done == text.size()) text.resize(std::min(maxBytes + 1, text.size() * 2));
    }
    if (result == FileRead::Read && done > maxBytes) result = FileRead::TooLarge;
    text.resize(std::min(done, maxBytes));
  }
  CloseHandle(file);
  if (result == FileRead::NotRegular || result == FileRead::Failed) text.clear();
  return result;
}

}  // namespace pc::host
