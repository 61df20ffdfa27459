// Gamepads in the window: SDL's game controllers, plugged in and out at any
// time, as the keys of shared::PadKeys. Runs on the display thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "frontends/shared/gamepad_keys.hpp"
#include "platform/machine.hpp"

namespace pc::sdl {

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads() { Stop(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's controller subsystem; controllers present already arrive
  // as device events like those plugged in later. False when it cannot start.
  bool Start(const shared::KeyRepeat& repeat, const shared::KeyMap& keys = {});
  void Stop();
  bool Started() const { return started_; }
  bool AnyOpen() const { return !pads_.empty(); }

  // Handles a controller event, appending the keys it gives; false for an
  // event of another kind.
  bool Handle(const SDL_Event& event, std::int64_t nowNanos, std::vector<Key>& out);
  // The repeats of held directions due by now, and when the next is due.
  void RepeatDue(std::int64_t nowNanos, std::vector<Key>& out);
  std::optional<std::int64_t> NextRepeat() const;

 private:
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    shared::PadKeys keys;
  };
  Pad* Find(SDL_JoystickID id);
  bool started_ = false;
  shared::KeyRepeat repeat_;
  shared::KeyMap keys_{};
  std::vector<Pad> pads_;
};

}  // namespace pc::sdl
