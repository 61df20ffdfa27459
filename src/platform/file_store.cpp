/*
 * Keeps one plain pointer to the store in use, which its caller must keep alive, and copies a file
 * out of whichever store is handed in.
 */
#include "platform/file_store.hpp"

#include "platform/platform.hpp"

namespace pc {
namespace {

FileStore* gStore = nullptr;

}  // namespace

void UseFileStore(FileStore* store) {
  gStore = store;
}

FileStore* CurrentFileStore() {
  return gStore;
}

std::optional<std::vector<std::uint8_t>> SnapshotFile(FileStore& store, const std::string& name) {
  std::vector<std::uint8_t> bytes(kSmallFileBytes);
  std::size_t length = 0;
  if (store.Read(name, bytes, length) != FileFound::File) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace pc
