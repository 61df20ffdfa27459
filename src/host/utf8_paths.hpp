// Paths made from and shown as the program's UTF-8 names. A path made from a
// std::string, and its string(), go through the ANSI code page on Windows,
// which cannot name every file ("Žirkování" among them); char8_t text is
// UTF-8 on every host, and on POSIX these are the bytes as they are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pc::host {

inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace pc::host
