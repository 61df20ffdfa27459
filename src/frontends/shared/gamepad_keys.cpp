// Gamepad buttons and stick movements as the keys of a keyboard.
#include "frontends/shared/gamepad_keys.hpp"

#include "frontends/shared/chosen_keys.hpp"
#include "platform/pc_scancodes.hpp"

namespace pc::shared {
namespace {

constexpr std::size_t Index(PadDirection d) {
  return static_cast<std::size_t>(d) - 1;
}

constexpr PadDirection FromIndex(std::size_t i) {
  return static_cast<PadDirection>(i + 1);
}

std::optional<PadDirection> ButtonDirection(PadButton button) {
  switch (button) {
    case PadButton::Up:
      return PadDirection::Up;
    case PadButton::Down:
      return PadDirection::Down;
    case PadButton::Left:
      return PadDirection::Left;
    case PadButton::Right:
      return PadDirection::Right;
    default:
      return std::nullopt;
  }
}

Key As(Key key, KeyAction action) {
  key.action = action;
  return key;
}

// The D-pad wins over the stick: the direction pressed last of those held.
void Update(PadKeys& pad, std::int64_t now, std::vector<Key>& out) {
  const PadDirection wanted = pad.lastDpad != PadDirection::None ? pad.lastDpad : pad.stick;
  if (wanted == pad.held) return;
  // Like a keyboard's keys: the one let go goes up, the new one goes down,
  // and the keyboard's repeat setting decides what the repeats become.
  if (pad.held != PadDirection::None) out.push_back(As(DirectionKey(pad.held), KeyAction::Release));
  pad.held = wanted;
  if (wanted == PadDirection::None) return;
  out.push_back(As(DirectionKey(wanted), KeyAction::Press));
  pad.nextRepeatNanos = now + pad.repeat.delayNanos;
}

}  // namespace

std::optional<Key> ButtonKey(const PadKeys& pad, PadButton button) {
  const auto index = static_cast<std::size_t>(button);
  if (ButtonDirection(button) || index >= pad.buttons.size() || pad.buttons[index] == 0) return std::nullopt;
  return GameKeyOf(static_cast<GameKey>(pad.buttons[index] - 1));
}

void ChooseButtons(PadKeys& pad, const KeyMap& keys) {
  for (std::size_t b = 0; b < pad.buttons.size(); ++b) {
    if (const std::uint8_t chosen = keys[kPad + b]; chosen != 0) pad.buttons[b] = chosen;
  }
}

Key DirectionKey(PadDirection direction) {
  switch (direction) {
    case PadDirection::Up:
      return ExtendedKey(scan::kUp);
    case PadDirection::Down:
      return ExtendedKey(scan::kDown);
    case PadDirection::Left:
      return ExtendedKey(scan::kLeft);
    case PadDirection::Right:
      return ExtendedKey(scan::kRight);
    case PadDirection::None:
      break;
  }
  return Key{};
}

PadDirection StickDirection(int x, int y, PadDirection was) {
  // How far the stick is out towards each direction.
  const std::array<int, 4> out = {-y, y, -x, x};
  std::size_t best = 0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i] > out[best]) best = i;
  }
  // A new direction needs a full push; the one held lasts until the stick is
  // well back, so jitter at the threshold gives no keys.
  if (out[best] >= kStickPush) return FromIndex(best);
  if (was != PadDirection::None && out[Index(was)] >= kStickRelease) return was;
  return PadDirection::None;
}

void PressButton(PadKeys& pad, PadButton button, std::int64_t now, std::vector<Key>& out) {
  if (const auto direction = ButtonDirection(button)) {
    if (pad.dpad[Index(*direction)]) return;
    pad.dpad[Index(*direction)] = true;
    pad.lastDpad = *direction;
    Update(pad, now, out);
    return;
  }
  if (const auto key = ButtonKey(pad, button)) out.push_back(As(*key, KeyAction::Press));
}

void ReleaseButton(PadKeys& pad, PadButton button, std::int64_t now, std::vector<Key>& out) {
  const auto direction = ButtonDirection(button);
  if (!direction) {
    if (const auto key = ButtonKey(pad, button)) out.push_back(As(*key, KeyAction::Release));
    return;
  }
  if (!pad.dpad[Index(*direction)]) return;
  pad.dpad[Index(*direction)] = false;
  if (pad.lastDpad == *direction) {
    pad.lastDpad = PadDirection::None;
    for (std::size_t i = 0; i < pad.dpad.size(); ++i) {
      if (pad.dpad[i]) pad.lastDpad = FromIndex(i);
    }
  }
  Update(pad, now, out);
}

void MoveStick(PadKeys& pad, int axis, int value, std::int64_t now, std::vector<Key>& out) {
  (axis == 0 ? pad.stickX : pad.stickY) = value;
  pad.stick = StickDirection(pad.stickX, pad.stickY, pad.stick);
  Update(pad, now, out);
}

void RepeatDue(PadKeys& pad, std::int64_t now, std::vector<Key>& out) {
  if (pad.held == PadDirection::None || now < pad.nextRepeatNanos) return;
  out.push_back(As(DirectionKey(pad.held), KeyAction::Repeat));
  // After a stall the repeats are not made up: a held key does not burst.
  pad.nextRepeatNanos += pad.repeat.intervalNanos;
  if (pad.nextRepeatNanos <= now) pad.nextRepeatNanos = now + pad.repeat.intervalNanos;
}

std::optional<std::int64_t> NextRepeat(const PadKeys& pad) {
  if (pad.held == PadDirection::None) return std::nullopt;
  return pad.nextRepeatNanos;
}

}  // namespace pc::shared
