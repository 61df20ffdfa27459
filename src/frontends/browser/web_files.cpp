// The program's small files in the browser: the page's file system, each
// file also in the browser's storage (web_glue.js), which every copy of the
// page shares. Each read fetches the file from the storage first; each save
// is made in place like on the desktop, then handed to the storage, and the
// program goes on once the storage has it.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/fd_io.hpp"
#include "platform/file_host.hpp"
#include "platform/platform.hpp"

EM_ASYNC_JS(void, ZkWebLoadFile, (const char* name), { await zkLoadFile(UTF8ToString(name)); });
EM_ASYNC_JS(void, ZkWebStoreFile, (const char* name), { await zkStoreFile(UTF8ToString(name)); });

namespace pc::host {
namespace {

// Only a regular file with a write permission bit is the program's file.
int OpenExisting(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return -1;
  return ::open(name.c_str(), O_RDWR);
}

}  // namespace

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes) {
  ZkWebLoadFile(name.c_str());
  const int fd = OpenExisting(name);
  if (fd < 0) return std::nullopt;
  const std::size_t read = ReadFullyAt(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  return read;
}

bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kSmallFileBytes) return false;
  ZkWebLoadFile(name.c_str());  // as the storage has it now: read-only there stays so
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  const int fd = exists ? OpenExisting(name) : ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  const bool saved = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                     ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  ::close(fd);
  if (saved) ZkWebStoreFile(name.c_str());
  return saved;
}

}  // namespace pc::host
