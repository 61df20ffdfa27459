// The best score, kept in a 2-byte file (low byte first) in the current
// directory, and the two screens that show it.
//
// The file is opened afresh for every access, through the platform's file
// functions. Errors are never shown: a file that cannot be read for update,
// or that holds fewer than 2 bytes, counts as record 0, and a save that
// fails changes nothing the game shows.
#include "program/game/record.hpp"

#include <array>
#include <cstddef>

#include "platform/platform.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/text_helpers.hpp"
#include "program/textmode/texts.hpp"
#include "program/timing/console_keys.hpp"

std::string RecordFile;
std::uint16_t BestScore = 0;

namespace {

constexpr std::size_t kRecordBytes = 2;

}  // namespace

void BindRecordFile() {
  RecordFile = kRecordFileName;
}

void LoadRecord() {
  // Read for update, as the save needs it: a record that may not be written
  // counts as 0, so every score beats it and the player sees it was not kept.
  std::array<std::uint8_t, kRecordBytes> bytes{};
  const auto read = pc::ReadFile(RecordFile, bytes);
  BestScore = read == kRecordBytes ? static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)) : 0;
}

void SaveRecord(std::uint16_t score) {
  const std::array<std::uint8_t, kRecordBytes> bytes = {static_cast<std::uint8_t>(score & 0xFF),
                                                        static_cast<std::uint8_t>(score >> 8)};
  pc::SaveFile(RecordFile, bytes);  // a failure is ignored: the next load reads the file as it is
}

void ShowRecordScreen() {
  // Drawn over the title screen, which stays visible around the box.
  SetFillStyle(1, 14);
  Bar(155, 100, 465, 300);
  SetFillStyle(1, 6);
  Bar(165, 110, 455, 290);
  LoadRecord();
  SetTextStyle(0, 0, 6);
  ShadowText(245, 150, 14, 15, -2, NumberText(BestScore));
  SetTextStyle(0, 0, 2);
  ShadowText(175, 240, 3, 11, -1, Texts().recordScreen[0]);
  ShadowText(169, 262, 3, 11, -1, Texts().recordScreen[1]);
  FlushKeys();
  WaitKey();
  FlushKeys();
  FadeTo(PaletteTable, 0, 3);
}

void ShowNewRecord(std::uint16_t score) {
  // Over the garden and any death message; the game's end waits for a key after it.
  SetFillStyle(1, 14);
  Bar(200, 100, 420, 300);
  SetFillStyle(1, 6);
  Bar(210, 110, 410, 290);
  ShadowText(255, 130, 14, 15, -1, Texts().newRecord);
  SetTextStyle(0, 0, 6);
  ShadowText(250, 210, 14, 15, -2, NumberText(score));
}
