// The language the program speaks: part of the machine's set-up, as a PC's
// country setting is, kept from one run to the next. Czech is the game as it
// is; English is an edition of its own, chosen by the player, never taken
// from the host's locale.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace pc {

enum class Language : std::uint8_t { Czech, English };

// The names an option, a setting, a page address and a recording spell them with.
inline constexpr std::array<std::pair<std::string_view, Language>, 2> kLanguageNames = {{
    {"cs", Language::Czech},
    {"en", Language::English},
}};

constexpr std::optional<Language> ParseLanguage(std::string_view name) {
  for (const auto& [word, language] : kLanguageNames) {
    if (word == name) return language;
  }
  return std::nullopt;
}

constexpr std::string_view LanguageName(Language language) {
  for (const auto& [word, value] : kLanguageNames) {
    if (value == language) return word;
  }
  return kLanguageNames[0].first;
}

// The set-up's language, for front ends and runners before a run.
void SetLanguage(Language language);
Language GetLanguage();

}  // namespace pc
