// The program's entry: the module starts in their fixed order, then the main menu.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pstring.hpp"

extern std::uint8_t MenuSelection;
extern std::uint8_t MenuChoice;

void ZirkovanMain();  // the whole program, as RunProgram runs it
void MainMenu();
void ShowStory();

// The Czech story screen's text, line by line as it is drawn.
extern const std::array<PString, 16>& StoryLines;
