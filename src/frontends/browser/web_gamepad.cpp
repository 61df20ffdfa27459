// Gamepads in the page, as keys: the window's own mapping (gamepad_keys),
// fed from what the page reads of the Gamepad API. Each push gives one key;
// a held direction does not repeat here.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "frontends/browser/web_frontend.hpp"
#include "frontends/shared/gamepad_keys.hpp"

namespace {

using pc::shared::PadButton;

// The buttons of the Gamepad API's standard layout that give keys, by index.
constexpr std::array<std::pair<int, PadButton>, 12> kStandardButtons = {{
    {0, PadButton::A},
    {1, PadButton::B},
    {2, PadButton::X},
    {3, PadButton::Y},
    {4, PadButton::LeftShoulder},
    {5, PadButton::RightShoulder},
    {8, PadButton::Back},
    {9, PadButton::Start},
    {12, PadButton::Up},
    {13, PadButton::Down},
    {14, PadButton::Left},
    {15, PadButton::Right},
}};

std::map<int, pc::shared::PadKeys> pads;  // by the Gamepad API's index

// A pad as it is first seen: with the buttons the page's keys choose.
pc::shared::PadKeys& Pad(int index) {
  const auto [at, isNew] = pads.try_emplace(index);
  if (isNew) pc::shared::ChooseButtons(at->second, PageKeys());
  return at->second;
}

void TypeAll(const std::vector<pc::Key>& keys) {
  for (const pc::Key& key : keys) TypeFromPage(key);
}

}  // namespace

// Button `button` (standard layout) of gamepad `pad` pressed or let go.
extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebPadButton(int pad, int button, int pressed) {
  for (const auto& [index, padButton] : kStandardButtons) {
    if (index != button) continue;
    std::vector<pc::Key> keys;
    if (pressed) {
      pc::shared::PressButton(Pad(pad), padButton, 0, keys);
    } else {
      pc::shared::ReleaseButton(Pad(pad), padButton, 0, keys);
    }
    TypeAll(keys);
  }
}

// Axis 0 (the left stick across) or 1 (down), from -1 to 1.
extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebPadAxis(int pad, int axis, double value) {
  if (axis != 0 && axis != 1) return;
  std::vector<pc::Key> keys;
  pc::shared::MoveStick(Pad(pad), axis, static_cast<int>(value * 32767.0), 0, keys);
  TypeAll(keys);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebPadGone(int pad) {
  pads.erase(pad);
}
