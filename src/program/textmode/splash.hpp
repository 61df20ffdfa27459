// The animated text-mode splash played before graphics start.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pstring.hpp"

extern const std::array<PString, 7> SplashLogo;
extern const std::array<std::uint8_t, 7> SplashLogoColours;
extern const PString& SplashCredit;  // the Czech one

void InitSplash();  // module start: seed, PlaySplash, FlushKeys
void PlaySplash();
