// The words the options that take a word spell their values with, in the
// order of their values: the game's options and settings read them
// (options.cpp), and the page's address takes the same words, written into
// the page when it is built (src/programs/zirkovan_page_options.cpp).
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "launcher/options.hpp"

namespace launcher {

inline constexpr std::array<std::pair<std::string_view, KeyRepeat>, 3> kKeyRepeatWords = {{
    {"off", KeyRepeat::Off},
    {"pc", KeyRepeat::Pc},
    {"host", KeyRepeat::Host},
}};

inline constexpr std::array<std::pair<std::string_view, Scaling>, 3> kScalingWords = {{
    {"sharp", Scaling::Sharp},
    {"integer", Scaling::Integer},
    {"smooth", Scaling::Smooth},
}};

}  // namespace launcher
