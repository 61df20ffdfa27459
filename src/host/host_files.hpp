// What the host adds to the program's file service: the program's file as
// it finds it, by the service's rules (host/posix/host_files.cpp,
// host/windows/host_files.cpp), for tests and tools that look at it from
// outside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc::host {

// The bytes the program can read from the file (at most kSmallFileBytes),
// or nothing when it finds no file of its own under the name: missing,
// read-only, not a regular file, or behind a link it may not follow.
std::optional<std::vector<std::uint8_t>> SnapshotFile(const std::string& name);

}  // namespace pc::host
