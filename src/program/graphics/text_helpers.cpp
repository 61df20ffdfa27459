// Shadowed text, text on a cleared box, and numbers as text.
#include "program/graphics/text_helpers.hpp"

#include "program/graphics/drawing.hpp"

namespace {

constexpr std::uint8_t kSolidFill = 1;

}  // namespace

void ShadowText(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t shadowColour,
                std::int8_t offset, const PString& text) {
  SetColor(shadowColour);
  OutTextXY(static_cast<std::int16_t>(x + offset), static_cast<std::int16_t>(y + offset), text);
  SetColor(colour);
  OutTextXY(x, y, text);
}

void BoxedText(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t background,
               const PString& text) {
  SetColor(colour);
  SetFillStyle(kSolidFill, background);
  const std::uint16_t w = TextWidth(text);
  const std::uint16_t h = TextHeight(text);
  // Two pixels of margin on the left, one on every other side.
  Bar(static_cast<std::int16_t>(x - 2), static_cast<std::int16_t>(y - 1), static_cast<std::int16_t>(x + w),
      static_cast<std::int16_t>(y + h));
  OutTextXY(x, y, text);
}

PString NumberText(std::int32_t n) {
  // Digits of the magnitude, least significant first; the magnitude is taken
  // unsigned so that the smallest value has one too.
  std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  PString text;
  if (n < 0) text.chars[text.length++] = '-';
  while (count > 0) text.chars[text.length++] = digits[--count];
  return text;
}
