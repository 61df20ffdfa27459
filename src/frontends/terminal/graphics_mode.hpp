// How the terminal draws the VGA picture, and the names --terminal-graphics
// takes for it: the launcher parses into this enum and passes it on as it is.
// Header only, so the launcher needs no link to the terminal.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pc::term {

// Auto asks the terminal; None keeps it without graphics.
enum class GraphicsMode { Auto, Kitty, Sixel, Blocks, None };

struct NamedGraphicsMode {
  std::string_view name;
  GraphicsMode mode;
};
inline constexpr std::array<NamedGraphicsMode, 5> kGraphicsModeNames = {{
    {"auto", GraphicsMode::Auto},
    {"kitty", GraphicsMode::Kitty},
    {"sixel", GraphicsMode::Sixel},
    {"blocks", GraphicsMode::Blocks},
    {"none", GraphicsMode::None},
}};

constexpr std::optional<GraphicsMode> ParseGraphicsMode(std::string_view name) {
  for (const auto& [text, mode] : kGraphicsModeNames) {
    if (text == name) return mode;
  }
  return std::nullopt;
}

}  // namespace pc::term
