// Every path is UTF-8 inside the program; Windows takes its names as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace pc::host {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace pc::host
