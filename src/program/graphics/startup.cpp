// Into the VGA 640 x 480 16-colour mode at start, and back to text mode when
// the player quits.
#include "program/graphics/startup.hpp"

#include "program/graphics/drawing.hpp"
#include "program/textmode/message.hpp"
#include "program/textmode/texts.hpp"

namespace {

constexpr std::uint16_t kTextVideoMode = 3;
constexpr std::uint16_t kVgaVideoMode = 0x0902;  // driver 9, mode 2

}  // namespace

std::uint16_t VideoMode = kTextVideoMode;

void StartGraphics() {
  // The program was loaded in text mode; a test may run it many times.
  VideoMode = kTextVideoMode;

  if (RegisterDriver(VgaDriver) < 0) {
    ShowTextMessage(Texts().noGraphicsCard, static_cast<std::uint8_t>(MessageMode::Fatal));
  }

  int graphDriver = VGA;
  int graphMode = VGAHi;
  InitGraph(graphDriver, graphMode, PString());
  if (GraphResult() != grOk) {
    ShowTextMessage(Texts().noVgaMode, static_cast<std::uint8_t>(MessageMode::Fatal));
  }

  VideoMode = kVgaVideoMode;
}

void StopGraphics() {
  CloseGraph();
  VideoMode = kTextVideoMode;
}
