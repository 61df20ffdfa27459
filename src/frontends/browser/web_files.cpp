// The program's small files in the browser: the page's file system, each
// file also in the browser's storage (web_glue.js), which every copy of the
// page shares. Each read fetches the file from the storage first; each save
// is made in place like on the desktop, then handed to the storage, and the
// program goes on once the storage has it.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/fd_io.hpp"
#include "platform/file_store.hpp"
#include "platform/platform.hpp"

EM_ASYNC_JS(void, ZkWebLoadFile, (const char* name), { await zkLoadFile(UTF8ToString(name)); });
EM_ASYNC_JS(void, ZkWebStoreFile, (const char* name), { await zkStoreFile(UTF8ToString(name)); });

namespace pc::web {
namespace {

// Only a regular file with a write permission bit is the program's file.
FileFound Look(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? FileFound::Missing : FileFound::Unusable;
  if (!S_ISREG(st.st_mode)) return FileFound::Unusable;
  return (st.st_mode & 0222) == 0 ? FileFound::ReadOnly : FileFound::File;
}

class PageFiles final : public FileStore {
 public:
  FileFound Read(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length) override;
  FileSaved Save(const std::string& name, std::span<const std::uint8_t> bytes) override;
};

}  // namespace

FileFound PageFiles::Read(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length) {
  ZkWebLoadFile(name.c_str());
  if (const FileFound found = Look(name); found != FileFound::File) return found;
  const int fd = ::open(name.c_str(), O_RDWR);
  if (fd < 0) return FileFound::Unusable;
  length = host::ReadFullyAt(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  return FileFound::File;
}

FileSaved PageFiles::Save(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kSmallFileBytes) return FileSaved::Refused;
  ZkWebLoadFile(name.c_str());  // as the storage has it now: read-only there stays so
  const FileFound found = Look(name);
  if (found != FileFound::File && found != FileFound::Missing) return FileSaved::Refused;
  const int fd = found == FileFound::File ? ::open(name.c_str(), O_RDWR)
                                          : ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return FileSaved::Refused;
  const bool saved = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                     ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  ::close(fd);
  if (saved) ZkWebStoreFile(name.c_str());
  return saved ? FileSaved::Written : FileSaved::Failed;
}

FileStore& PageFileStore() {
  static PageFiles files;
  return files;
}

}  // namespace pc::web
