// A gamepad as the keys of a keyboard: dead zone, one key per push, repeats.
#include "frontends/shared/gamepad_keys.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.hpp"

namespace {

using pc::shared::PadButton;
using pc::shared::PadDirection;

// ---------------------------------------------------------------- gamepad

struct Event {
  enum Kind { Press, Release, Stick, Time } kind;
  int a = 0, b = 0;  // the button, or the axis and its value
  std::int64_t at = 0;
};

Event Press(PadButton b, std::int64_t at = 0) {
  return {Event::Press, static_cast<int>(b), 0, at};
}
Event Release(PadButton b, std::int64_t at = 0) {
  return {Event::Release, static_cast<int>(b), 0, at};
}
Event Stick(int axis, int value, std::int64_t at = 0) {
  return {Event::Stick, axis, value, at};
}
Event Time(std::int64_t at) {
  return {Event::Time, 0, 0, at};
}

// The keys as "U D L R E(nter) X(Esc) P" where they go down, in small
// letters for their repeats, and '.' where one goes up.
std::string Spell(const std::vector<pc::Key>& keys) {
  std::string s;
  for (const pc::Key& k : keys) {
    const std::size_t at = s.size();
    if (k.action == pc::KeyAction::Release) {
      s += '.';
      continue;
    }
    if (k.ascii == 0 && k.scan == 72)
      s += 'U';
    else if (k.ascii == 0 && k.scan == 80)
      s += 'D';
    else if (k.ascii == 0 && k.scan == 75)
      s += 'L';
    else if (k.ascii == 0 && k.scan == 77)
      s += 'R';
    else if (k.ascii == 13 && k.scan == 0x1C)
      s += 'E';
    else if (k.ascii == 27 && k.scan == 0x01)
      s += 'X';
    else if (k.ascii == 'p' && k.scan == 0x19)
      s += 'P';
    else
      s += '?';
    if (k.action == pc::KeyAction::Repeat) s[at] = static_cast<char>(std::tolower(s[at]));
    if (k.action == pc::KeyAction::Typed) s += '!';  // every pad key says what it is
  }
  return s;
}

constexpr std::int64_t kMs = 1'000'000;

struct PadCase {
  const char* name;
  std::vector<Event> events;
  const char* keys;
};
// Named by its name, so the test names stay the same from build to build.
using zk_test::PrintTo;

class Gamepad : public ::testing::TestWithParam<PadCase> {};

TEST_P(Gamepad, GivesTheKeysOfAKeyboard) {
  pc::shared::PadKeys pad;
  pad.repeat = {400 * kMs, 50 * kMs};
  std::vector<pc::Key> keys;
  std::int64_t now = 0;
  for (const Event& e : GetParam().events) {
    // Time passes to each event in 1 ms steps, with the repeats due on the way.
    for (; now < e.at; now += kMs) pc::shared::RepeatDue(pad, now, keys);
    switch (e.kind) {
      case Event::Press:
        pc::shared::PressButton(pad, static_cast<PadButton>(e.a), e.at, keys);
        break;
      case Event::Release:
        pc::shared::ReleaseButton(pad, static_cast<PadButton>(e.a), e.at, keys);
        break;
      case Event::Stick:
        pc::shared::MoveStick(pad, e.a, e.b, e.at, keys);
        break;
      case Event::Time:
        break;
    }
  }
  EXPECT_EQ(Spell(keys), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gamepad,
    ::testing::Values(
        PadCase{"ButtonsOneKeyPerPressNoRepeat",
                {Press(PadButton::A), Press(PadButton::Start), Press(PadButton::B), Press(PadButton::Back),
                 Press(PadButton::X), Press(PadButton::Y), Time(2000 * kMs)},
                "EEXXPP"},
        PadCase{"DpadTapOneKey",
                {Press(PadButton::Left, 0), Release(PadButton::Left, 100 * kMs), Time(2000 * kMs)},
                "L."},
        // 400 ms delay, then every 50 ms: repeats at 400, 450, 500 before the release at 520.
        PadCase{"DpadHeldRepeatsAfterTheDelay",
                {Press(PadButton::Down, 0), Release(PadButton::Down, 520 * kMs), Time(2000 * kMs)},
                "Dddd."},
        PadCase{"DpadLastPressedWinsThenTheOtherAgain",
                {Press(PadButton::Up, 0), Press(PadButton::Right, 100 * kMs),
                 Release(PadButton::Right, 200 * kMs), Release(PadButton::Up, 300 * kMs)},
                "U.R.U."},
        PadCase{"StickInsideTheDeadZoneGivesNothing",
                {Stick(0, 9000), Stick(1, -15000), Stick(0, -15999), Time(2000 * kMs)},
                ""},
        PadCase{"StickPushOneKeyThoughItWobbles",
                {Stick(0, 20000, 0), Stick(0, 12000, 10 * kMs), Stick(0, 25000, 20 * kMs),
                 Stick(0, 11000, 30 * kMs), Stick(0, 0, 40 * kMs), Time(2000 * kMs)},
                "R."},
        PadCase{"StickJitterAtTheThresholdGivesOneKeyPerRealPush",
                {Stick(1, 16000, 0), Stick(1, 15000, 10 * kMs), Stick(1, 16100, 20 * kMs),
                 Stick(1, 9000, 30 * kMs), Stick(1, 16500, 40 * kMs), Stick(1, 0, 50 * kMs)},
                "D.D."},
        PadCase{"StickTurnsToTheDominantAxis",
                {Stick(0, -20000, 0), Stick(1, -14000, 10 * kMs), Stick(1, -24000, 20 * kMs),
                 Stick(0, 0, 30 * kMs), Stick(1, 0, 40 * kMs)},
                "L.U."},
        PadCase{"StickHeldRepeats", {Stick(0, 30000, 0), Stick(0, 0, 460 * kMs)}, "Rrr."},
        PadCase{"DpadOverridesTheStickAndHandsBack",
                {Stick(0, 30000, 0), Press(PadButton::Up, 100 * kMs), Release(PadButton::Up, 200 * kMs),
                 Stick(0, 0, 300 * kMs)},
                "R.U.R."}),
    zk_test::RowNames{});

// Buttons the player chose (keys-esc = PAD_Y, keys-pause = PAD_LB) replace
// what they give; the others and the D-pad are as before.
TEST(Gamepad, ChosenButtonsGiveTheirGameKeys) {
  pc::shared::KeyChoice choice;
  choice[5] = {*pc::shared::KeyOfName("PAD_Y")};
  choice[6] = {*pc::shared::KeyOfName("pad_lb")};
  pc::shared::PadKeys pad;
  pc::shared::ChooseButtons(pad, pc::shared::MapOf(choice));
  std::vector<pc::Key> keys;
  for (PadButton b : {PadButton::Y, PadButton::LeftShoulder, PadButton::X, PadButton::A,
                      PadButton::RightShoulder, PadButton::Up}) {
    pc::shared::PressButton(pad, b, 0, keys);
    pc::shared::ReleaseButton(pad, b, 0, keys);
  }
  EXPECT_EQ(Spell(keys), "X.P.P.E.U.");
}

}  // namespace
