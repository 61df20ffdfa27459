// The program's small files in the browser: the page's file system, whose
// working directory lives in the browser's storage (web_glue.js). Saved in
// place like on the desktop, then handed to the storage.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/fd_io.hpp"
#include "platform/file_host.hpp"
#include "platform/platform.hpp"

EM_JS(void, ZkWebStoreFiles, (), { zkStore(); });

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
  const int fd = OpenExisting(name);
  if (fd < 0) return std::nullopt;
  const std::size_t read = ReadFullyAt(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  return read;
}

bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kSmallFileBytes) return false;
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  const int fd = exists ? OpenExisting(name) : ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  const bool saved = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                     ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  ::close(fd);
  ZkWebStoreFiles();
  return saved;
}

}  // namespace pc::host
