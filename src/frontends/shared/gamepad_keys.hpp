// A gamepad as keys: the D-pad and the left stick give the arrow keys, A and
// Start Enter, B and Back Esc, X and Y P. A button or direction goes down
// (KeyAction::Press) and up (Release) as a keyboard's key does; a direction
// held repeats (Repeat), after the delay and at the rate of a held key,
// until it is let go, and the keyboard's repeat setting decides whether
// those repeats are typed; the stick counts as pushed only well out of its rest
// position and as let go only well back in it, so a stick held near the edge
// of its dead zone never floods the game with keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "frontends/shared/host_keys.hpp"
#include "platform/machine.hpp"

namespace pc::shared {

// Numbered as host_keys.hpp counts them (PAD_A is kPad + 4).
enum class PadButton : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  A,
  B,
  X,
  Y,
  Start,
  Back,
  LeftShoulder,
  RightShoulder
};
inline constexpr std::size_t kPadButtons = 12;
enum class PadDirection : std::uint8_t { None, Up, Down, Left, Right };

// Axis positions from -32768 to 32767; a push needs kStickPush, and the push
// holds until the stick is back under kStickRelease.
inline constexpr int kStickPush = 16000;
inline constexpr int kStickRelease = 10000;

struct KeyRepeat {
  std::int64_t delayNanos = 500'000'000;
  std::int64_t intervalNanos = 33'000'000;
};

// The game key each button gives (its number + 1; 0 for none): A and Start
// Enter, B and Back Esc, X and Y P, the shoulders nothing.
inline constexpr std::array<std::uint8_t, kPadButtons> kPadButtonGameKeys = {0, 0, 0, 0, 5, 6,
                                                                             7, 7, 5, 6, 0, 0};

// One controller's state.
struct PadKeys {
  KeyRepeat repeat;  // the window's, for held keys
  std::array<std::uint8_t, kPadButtons> buttons = kPadButtonGameKeys;
  std::array<bool, 4> dpad{};                  // Up, Down, Left, Right held
  PadDirection lastDpad = PadDirection::None;  // the one pressed last of those held
  int stickX = 0, stickY = 0;
  PadDirection stick = PadDirection::None;
  PadDirection held = PadDirection::None;  // the direction now giving keys
  std::int64_t nextRepeatNanos = 0;
};

// The key a button gives when pressed, if it gives one (directions excluded).
std::optional<Key> ButtonKey(const PadKeys& pad, PadButton button);
// The player's buttons (PAD_A and the others of keys-enter, ...) over the
// usual ones; the D-pad always steers.
void ChooseButtons(PadKeys& pad, const KeyMap& keys);
Key DirectionKey(PadDirection direction);

// The stick's direction for a position, given the direction it had.
PadDirection StickDirection(int x, int y, PadDirection was);

// Events; each appends the keys they give to out.
void PressButton(PadKeys& pad, PadButton button, std::int64_t nowNanos, std::vector<Key>& out);
void ReleaseButton(PadKeys& pad, PadButton button, std::int64_t nowNanos, std::vector<Key>& out);
// axis 0 is the stick's x, 1 its y (down positive).
void MoveStick(PadKeys& pad, int axis, int value, std::int64_t nowNanos, std::vector<Key>& out);
// The repeats due by now.
void RepeatDue(PadKeys& pad, std::int64_t nowNanos, std::vector<Key>& out);
// When the next repeat is due, or nothing while no direction is held.
std::optional<std::int64_t> NextRepeat(const PadKeys& pad);

}  // namespace pc::shared
