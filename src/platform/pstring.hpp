// The runtime's text: one length byte and up to 255 characters, a value type
// so that a temporary (NumberText's result, say) can be passed anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct PString {
  static constexpr int kMaxLength = 255;

  std::uint8_t length = 0;
  std::array<char, kMaxLength> chars{};

  constexpr PString() = default;
  // Longer sources are cut to 255 characters.
  constexpr PString(std::string_view text) { Append(text); }
  constexpr PString(const char* text) : PString(std::string_view(text)) {}

  // Character k, counted from 1 as the runtime counts them (its length byte is position 0).
  constexpr char At(int k) const { return chars[static_cast<std::size_t>(k - 1)]; }
  constexpr std::string_view View() const { return {chars.data(), length}; }
  constexpr bool Empty() const { return length == 0; }

  // Appends what fits; the rest is cut off at the end.
  constexpr PString& Append(std::string_view text) {
    for (char c : text) {
      if (length == kMaxLength) break;
      chars[length++] = c;
    }
    return *this;
  }
  constexpr PString& Append(const PString& other) { return Append(other.View()); }

  friend constexpr bool operator==(const PString& a, const PString& b) { return a.View() == b.View(); }
};
