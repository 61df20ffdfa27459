// Messages on standard output for the moments when graphics are not running.
#include "program/textmode/message.hpp"

#include <string_view>

#include "platform/platform.hpp"
#include "program/textmode/texts.hpp"
#include "program/timing/console_keys.hpp"

namespace {

// Line breaks are written line feed first, then carriage return.
constexpr std::string_view kOpening = "\n\r ";
constexpr std::string_view kClosing = "\n\r\n\r";
constexpr std::string_view kLineBreak = "\n\r";

void WriteText(const PString& text) {
  for (char c : text.View()) pc::ConsoleWriteChar(static_cast<std::uint8_t>(c));
}

// Keys typed before the message never answer it; this also takes the rest of
// an extended key.
void DrainKeys() {
  while (KeyPressed()) ReadKey();
}

std::uint8_t UpperCase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
}

}  // namespace

void ShowTextMessage(PString text, std::uint8_t mode) {
  if (mode > 2) mode = 2;
  DrainKeys();

  PString composed(kOpening);
  composed.Append(text);
  composed.Append(kClosing);
  WriteText(composed);

  switch (mode) {
    case 0:
      WriteText(Texts().fatalPrompt);
      ReadKey();
      pc::Terminate(0);
    case 1:
      WriteText(Texts().continuePrompt);
      ReadKey();
      break;
    default: {
      WriteText(Texts().askPrompt);
      std::uint8_t answer;
      for (;;) {
        answer = UpperCase(ReadKey());
        if (answer == Texts().yesKey || answer == Texts().noKey) break;
        // Redirected input that has run dry cannot answer; take it as No.
        if (pc::ConsoleInputEnded() && !KeyPressed()) {
          answer = Texts().noKey;
          break;
        }
      }
      if (answer == Texts().noKey) pc::Terminate(0);
      break;
    }
  }

  WriteText(kLineBreak);
  DrainKeys();
}
