// libFuzzer target: a user-dirs.dirs file's text, as the screenshot key
// reads it for the pictures folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/screenshot_place.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view home : {std::string_view("/home/u"), std::string_view()}) {
    const auto folder = pc::host::PicturesDirFromUserDirs(text, home);
    // Only an absolute folder is ever named, and without a home none from $HOME.
    if (folder && (folder->empty() || folder->string().front() != '/')) __builtin_trap();
  }
  return 0;
}
