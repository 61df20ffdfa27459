// Text drawing helpers over OutTextXY.
#pragma once

#include <cstdint>

#include "platform/pstring.hpp"

// Draws text over an offset shadow or a filled bar, and turns a signed 32-bit number into decimal
// text.
void ShadowText(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t shadowColour,
                std::int8_t offset, const PString& text);
void BoxedText(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t background,
               const PString& text);
PString NumberText(std::int32_t n);
