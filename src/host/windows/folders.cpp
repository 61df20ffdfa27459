// The folders on Windows: the roaming application data folder.
#include "host/folders.hpp"

#include <windows.h>

#include <cwchar>

#include "host/windows/wide_names.hpp"

namespace pc::host {
namespace {

// Names, makes and enters folders for the program's data. UserDataFolder only builds a path;
// MakeWritableFolder creates a path level by level, and EnterFolder makes an existing one the
// current directory. Those two report a Windows error code as one message through Failure, and
// return nothing on success.
std::string Failure(const std::string& folder, DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = text != nullptr ? Narrow(text) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
    reason.pop_back();
  }
  return "zirkovan: cannot use the folder '" + folder + "': " + reason;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<std::string> UserDataFolder(std::string* whyNot, std::string* /*mustExist*/) {
  const wchar_t* data = _wgetenv(L"APPDATA");
  if (data != nullptr && *data != 0) return Narrow(data) + "\\Zirkovan";
  if (whyNot != nullptr) *whyNot = "APPDATA is not set";
  return std::nullopt;
}

std::optional<std::string> UserStateFolder() {
  // The machine's own, not roaming: a window's place belongs to its screens.
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local != nullptr && *local != 0) return Narrow(local) + "\\Zirkovan";
  return std::nullopt;
}

// The folder inherits the application data folder's rights, which are the
// user's own. The application data folder is always there.
std::optional<std::string> MakeWritableFolder(const std::string& path, const std::string& /*mustExist*/) {
  const std::wstring wide = Widen(path);
  for (std::size_t at = 1; at <= wide.size(); ++at) {
    if (at < wide.size() && wide[at] != L'\\' && wide[at] != L'/') continue;
    const std::wstring part = wide.substr(0, at);
    if (part.size() == 2 && part[1] == L':') continue;  // a drive
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failure(path, GetLastError());
    }
  }
  if (!IsFolder(wide)) return Failure(path, ERROR_DIRECTORY);
  return std::nullopt;
}

std::optional<std::string> EnterFolder(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure(path, GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Failure(path, ERROR_DIRECTORY);
  // The current directory belongs to the whole process, so relative paths in every thread resolve
  // from here afterwards.
  if (!SetCurrentDirectoryW(wide.c_str())) return Failure(path, GetLastError());
  return std::nullopt;
}

// A read-only record or a folder without the right to make files: a file's
// attribute is all Windows tells without trying.
bool SaveCouldSucceed(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(Widen(name).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  return true;
}

}  // namespace pc::host
