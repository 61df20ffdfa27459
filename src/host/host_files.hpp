// What the host adds to the program's file service for recorded runs:
// the program's file as a run finds it, and put back so for a replay. Both
// keep the service's rules (host/<system>/host_files.cpp): only the program's own file is
// read, saved in place or taken away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_host.hpp"
#include "platform/platform.hpp"

namespace pc::host {

// The bytes the program can read from the file (at most kSmallFileBytes),
// or nothing when it finds no file of its own under the name: missing,
// read-only, not a regular file, or behind a link it may not follow.
inline std::optional<std::vector<std::uint8_t>> SnapshotFile(const std::string& name) {
  std::vector<std::uint8_t> bytes(kSmallFileBytes);
  const auto read = ReadFile(name, bytes);
  if (!read) return std::nullopt;
  bytes.resize(*read);
  return bytes;
}

// Makes the program find the file as a snapshot found it: saved with these
// bytes, or no file at all (a link of the player's under the name goes, its
// target stays). False when that cannot be, for instance where a read-only
// file or a folder stands under the name.
bool RestoreFile(const std::string& name, const std::optional<std::vector<std::uint8_t>>& bytes);

}  // namespace pc::host
