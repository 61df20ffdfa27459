// The window's gamepads against SDL itself: a virtual controller plugged in,
// its buttons and stick moved through SDL's own event path, and plugged out.
#include "frontends/window/sdl_gamepad.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::sdl {
namespace {

constexpr std::int64_t kMs = 1'000'000;

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_TRUE(pads_.Start({400 * kMs, 50 * kMs})) << SDL_GetError();
  }
  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    Pump(0);
    pads_.Stop();
  }

  bool Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "zirkovan test pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ < 0) return false;
    joystick_ = SDL_JoystickOpen(index_);
    return joystick_ != nullptr;
  }

  // Hands every event waiting to the gamepads, at the given time, looking
  // at the controllers first as the display thread does at its times.
  void Pump(std::int64_t now) {
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) pads_.Handle(event, now, keys_);
  }
  void Button(SDL_GameControllerButton button, bool down, std::int64_t now) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    Pump(now);
  }
  void Axis(SDL_GameControllerAxis axis, Sint16 value, std::int64_t now) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    Pump(now);
  }
  std::string Spelled() const {
    std::string s;
    // Down v, up ^, a repeat r.
    static constexpr const char* kActions[] = {"", "v", "r", "^"};
    for (const Key& k : keys_)
      s +=
          std::to_string(k.ascii) + "/" + std::to_string(k.scan) + kActions[static_cast<int>(k.action)] + " ";
    return s;
  }

  Gamepads pads_;
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  std::vector<Key> keys_;
};

TEST_F(VirtualPadTest, PluggedInItGivesKeysAndPluggedOutItIsForgotten) {
  ASSERT_TRUE(Attach()) << SDL_GetError();
  Pump(0);
  ASSERT_TRUE(pads_.AnyOpen()) << "the controller was not taken as a game controller";

  Button(SDL_CONTROLLER_BUTTON_A, true, 0);
  Button(SDL_CONTROLLER_BUTTON_A, false, 0);
  Button(SDL_CONTROLLER_BUTTON_BACK, true, 0);
  Button(SDL_CONTROLLER_BUTTON_BACK, false, 0);
  Button(SDL_CONTROLLER_BUTTON_Y, true, 0);
  Button(SDL_CONTROLLER_BUTTON_Y, false, 0);
  EXPECT_EQ(Spelled(), "13/28v 13/28^ 27/1v 27/1^ 112/25v 112/25^ ");

  // The D-pad held: one key, then the repeats after the delay.
  keys_.clear();
  Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, 1000 * kMs);
  pads_.RepeatDue(1399 * kMs, keys_);
  EXPECT_EQ(pads_.NextRepeat(), 1400 * kMs);
  pads_.RepeatDue(1400 * kMs, keys_);
  Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, 1420 * kMs);
  pads_.RepeatDue(3000 * kMs, keys_);
  EXPECT_EQ(Spelled(), "0/75v 0/75r 0/75^ ");
  EXPECT_EQ(pads_.NextRepeat(), std::nullopt);

  // The stick: small moves nothing, a push one key.
  keys_.clear();
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 6000, 4000 * kMs);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000, 4010 * kMs);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0, 4020 * kMs);
  EXPECT_EQ(Spelled(), "0/80v 0/80^ ");

  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
  index_ = -1;
  Pump(5000 * kMs);
  EXPECT_FALSE(pads_.AnyOpen());
}

}  // namespace
}  // namespace pc::sdl
