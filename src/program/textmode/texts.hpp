// Every text the program shows, one table per language, the table chosen at
// start. Czech is the program's own; English is a translation of its own,
// each text made to fit the place the Czech one is drawn in, so that nothing
// but the letters changes on any screen. Texts are ASCII.
#pragma once

#include <array>
#include <cstdint>

#include "platform/language.hpp"
#include "platform/pstring.hpp"

struct ProgramTexts {
  PString splashCredit;  // 79 characters: the splash's steps are counted per character
  PString title;
  PString version;
  std::array<PString, 4> menu;    // "Start!", the record, the story, the way out
  std::array<PString, 16> story;  // broken and hyphenated by hand, as drawn
  std::array<PString, 2> recordScreen;
  PString scoreLabel;
  PString pauseWord;
  PString fenceDeath;
  PString poisonDeath;
  PString bodyDeath;
  PString newRecord;
  PString noGraphicsCard;  // the graphics library refuses its driver
  PString noVgaMode;       // the 640 x 480 x 16 mode cannot be set
  PString fatalPrompt;     // after a message, each with its ten leading spaces
  PString continuePrompt;
  PString askPrompt;
  std::uint8_t yesKey;  // the answers the ask prompt names, in upper case
  std::uint8_t noKey;
};

extern const ProgramTexts CzechTexts;
extern const ProgramTexts EnglishTexts;

const ProgramTexts& TextsOf(pc::Language language);
// The table in use: Czech until the program's start chooses.
const ProgramTexts& Texts();
void UseTexts(pc::Language language);
