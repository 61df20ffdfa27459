/*
 * Snapshots a file through the host's own ReadFile, bypassing DeliverDue and a replay's in-memory
 * files.
 */
#include "platform/file_host.hpp"

#include "platform/platform.hpp"

namespace pc::host {

std::optional<std::vector<std::uint8_t>> SnapshotFile(const std::string& name) {
  std::vector<std::uint8_t> bytes(kSmallFileBytes);
  const auto read = ReadFile(name, bytes);
  // A read of zero bytes passes this and gives an empty vector.
  if (!read) return std::nullopt;
  bytes.resize(*read);
  return bytes;
}

}  // namespace pc::host
