// What the host provides behind the program's file functions (pc::ReadFile,
// pc::SaveFile). One implementation per host: host/host_files.cpp on a POSIX
// system (the desktop front ends and the headless machine alike), and
// web/web_files.cpp in the browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc::host {

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes);
bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes);

// The bytes the program can read from the file (at most kSmallFileBytes),
// or nothing when it finds no file of its own under the name: missing,
// read-only, not a regular file, or behind a link it may not follow. What a
// recording writes down, and what tests and tools look at from outside.
std::optional<std::vector<std::uint8_t>> SnapshotFile(const std::string& name);

}  // namespace pc::host
