// SDL game controller events as keys.
#include "frontends/window/sdl_gamepad.hpp"

#include <algorithm>

namespace pc::sdl {
namespace {

// Turns SDL controller events into keys, keeping one entry with its own key state for each open
// controller. An event goes through Handle, which finds the controller by its instance id and lets
// the shared pad functions append keys to the caller's vector. Held input repeats by time instead:
// NextRepeat tells when the next repeat falls due and RepeatDue appends it. Start comes first,
// since controllers added later copy the repeat settings and key map it stores.
std::optional<shared::PadButton> PadButtonOf(std::uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return shared::PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return shared::PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return shared::PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return shared::PadButton::Right;
    case SDL_CONTROLLER_BUTTON_A:
      return shared::PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return shared::PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return shared::PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return shared::PadButton::Y;
    case SDL_CONTROLLER_BUTTON_START:
      return shared::PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return shared::PadButton::Back;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return shared::PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return shared::PadButton::RightShoulder;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Once started, a further call changes nothing, not even the repeat settings or the key map. After
// a failure started_ stays false, so a later call tries again.
bool Gamepads::Start(const shared::KeyRepeat& repeat, const shared::KeyMap& keys) {
  if (started_) return true;
  repeat_ = repeat;
  keys_ = keys;
  // The display thread asks for the controllers' events at its own times
  // (SDL_GameControllerUpdate): SDL need not look at their devices again
  // on every pump of the window's events, each of them two system calls.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  started_ = true;
  return true;
}

// The controllers are closed while their subsystem still runs. Without a successful Start the
// subsystem is left alone.
void Gamepads::Stop() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

// The pointer points into pads_: adding or removing a controller may invalidate it.
Gamepads::Pad* Gamepads::Find(SDL_JoystickID id) {
  auto found = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  return found == pads_.end() ? nullptr : &*found;
}

// True means that the event was a controller's, even when it gave no key; false leaves it to the
// caller.
bool Gamepads::Handle(const SDL_Event& event, std::int64_t now, std::vector<Key>& out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) return true;
      // An added event carries a device index, the later events an instance id, so the id is asked
      // of the opened controller.
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (Find(id) != nullptr) {
        SDL_GameControllerClose(controller);  // already open: the same device announced twice
        return true;
      }
      Pad pad{controller, id, {}};
      pad.keys.repeat = repeat_;
      shared::ChooseButtons(pad.keys, keys_);
      pads_.push_back(pad);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      if (Pad* pad = Find(event.cdevice.which)) {
        SDL_GameControllerClose(pad->controller);
        // The entry's key state goes with it, so a button still held repeats no more.
        pads_.erase(pads_.begin() + (pad - pads_.data()));
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      const auto button = PadButtonOf(event.cbutton.button);
      if (pad == nullptr || !button) return true;
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        shared::PressButton(pad->keys, *button, now, out);
      } else {
        shared::ReleaseButton(pad->keys, *button, now, out);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(event.caxis.which);
      if (pad == nullptr) return true;
      // Other axes are consumed without effect.
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        shared::MoveStick(pad->keys, event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1, event.caxis.value,
                          now, out);
      }
      return true;
    }
    default:
      return false;
  }
}

void Gamepads::RepeatDue(std::int64_t now, std::vector<Key>& out) {
  for (Pad& pad : pads_) shared::RepeatDue(pad.keys, now, out);
}

// The earliest over all controllers: with repeats due at 500 and 300, next is 500, then 300. Empty
// when none is due.
std::optional<std::int64_t> Gamepads::NextRepeat() const {
  std::optional<std::int64_t> next;
  for (const Pad& pad : pads_) {
    if (const auto at = shared::NextRepeat(pad.keys)) next = next ? std::min(*next, *at) : *at;
  }
  return next;
}

}  // namespace pc::sdl
