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

namespace pc::host {

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes);
bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace pc::host
