// What the host provides behind the program's file functions (pc::ReadFile,
// pc::SaveFile): one implementation per host, host/posix/host_files.cpp (the
// desktop front ends and the headless machine alike),
// host/windows/host_files.cpp, and frontends/browser/web_files.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_outcomes.hpp"

namespace pc::host {

// Reads the start of the program's file into bytes; with FileFound::File,
// length is the number of bytes read (fewer at the file's end).
FileFound ReadFile(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length);
FileSaved SaveFile(const std::string& name, std::span<const std::uint8_t> bytes);

// The bytes the program can read from the file (at most kSmallFileBytes),
// or nothing when it finds no file of its own under the name: missing,
// read-only, not a regular file, or behind a link it may not follow. What
// tests and tools look at from outside.
std::optional<std::vector<std::uint8_t>> SnapshotFile(const std::string& name);

}  // namespace pc::host
