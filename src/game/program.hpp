// The program's entry: the module starts in their fixed order, then the main menu.
#pragma once

#include <cstdint>

extern std::uint8_t MenuSelection;
extern std::uint8_t MenuChoice;

void ZirkovanMain();  // the whole program, as RunProgram runs it
void MainMenu();
void ShowStory();
