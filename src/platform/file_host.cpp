/*
 * Fetches one of the program's files through the host's ReadFile and cuts the fixed-size buffer
 * down to what was read.
 */
#include "platform/file_host.hpp"

#include "platform/platform.hpp"

namespace pc::host {

std::optional<std::vector<std::uint8_t>> SnapshotFile(const std::string& name) {
  std::vector<std::uint8_t> bytes(kSmallFileBytes);
  std::size_t length = 0;
  if (ReadFile(name, bytes, length) != FileFound::File) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace pc::host
