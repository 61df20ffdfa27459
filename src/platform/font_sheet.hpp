// Fonts drawn as sheets so they can be read and touched up by eye. A sheet
// is eight glyphs side by side in code order, one string per pixel row:
// eight pixels per glyph, '#' ink and '.' background, the leftmost the most
// significant bit, one space between glyphs. The sheets cover the printable
// codes 32..126 and end with a placeholder that every other code shows, so
// stray bytes are visible rather than silently blank.
//
// The sheets are checked and read at compile time: a malformed row fails
// the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc::font {

inline constexpr int kGlyphsPerSheet = 8;
inline constexpr std::size_t kSheetRowLength = kGlyphsPerSheet * 9 - 1;
inline constexpr int kFirstDrawnCode = 32;
inline constexpr int kLastDrawnCode = 126;
inline constexpr int kPlaceholderPosition = kLastDrawnCode - kFirstDrawnCode + 1;  // the last glyph
inline constexpr int kSheets = (kPlaceholderPosition + kGlyphsPerSheet) / kGlyphsPerSheet;

template <int Rows>
using Glyph = std::array<std::uint8_t, static_cast<std::size_t>(Rows)>;
template <int Rows>
using Font = std::array<Glyph<Rows>, 256>;
template <int Rows>
using SheetRows = std::array<std::string_view, static_cast<std::size_t>(kSheets* Rows)>;

template <int Rows>
constexpr bool SheetsWellFormed(const SheetRows<Rows>& rows) {
  for (std::string_view row : rows) {
    if (row.size() != kSheetRowLength) return false;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool gap = i % 9 == 8;
      if (gap ? row[i] != ' ' : (row[i] != '#' && row[i] != '.')) return false;
    }
  }
  return true;
}

// The glyph at a position of the sheets (0: code 32).
template <int Rows>
constexpr Glyph<Rows> SheetGlyph(const SheetRows<Rows>& rows, int position) {
  Glyph<Rows> glyph{};
  const int sheet = position / kGlyphsPerSheet;
  const auto column = static_cast<std::size_t>(position % kGlyphsPerSheet * 9);
  for (int row = 0; row < Rows; ++row) {
    const std::string_view line =
        rows[static_cast<std::size_t>(sheet) * Rows + static_cast<std::size_t>(row)];
    std::uint8_t bits = 0;
    for (std::size_t x = 0; x < 8; ++x) {
      if (line[column + x] == '#') bits = static_cast<std::uint8_t>(bits | (0x80u >> x));
    }
    glyph[static_cast<std::size_t>(row)] = bits;
  }
  return glyph;
}

template <int Rows>
constexpr Font<Rows> FontFromSheets(const SheetRows<Rows>& rows) {
  Font<Rows> font{};
  const Glyph<Rows> placeholder = SheetGlyph<Rows>(rows, kPlaceholderPosition);
  for (Glyph<Rows>& glyph : font) glyph = placeholder;
  for (int code = kFirstDrawnCode; code <= kLastDrawnCode; ++code) {
    font[static_cast<std::size_t>(code)] = SheetGlyph<Rows>(rows, code - kFirstDrawnCode);
  }
  return font;
}

}  // namespace pc::font
