// The PC holding still while the player is away: the window minimised or
// without the focus, the browser tab hidden, or a hold that a test asks for.
// A front end keeps two times: its own (the host's clock, the headless
// machine's virtual clock) and the machine's, which is its own time minus
// the time spent held. The machine's time stops at a hold and goes on from
// the same value at the release, so no tick falls due in between, and a wait
// that was running when the hold began ends as much later as the hold
// lasted: the game is exactly where it would have been without it.
//
// The front end also types no key while held (a key would wake a halt and
// let the program run) and wakes its sleeper at the release, since the
// deadline it sleeps to is unknown until then.
#pragma once

#include <cstdint>
#include <limits>

namespace pc {

// Not synchronised: a front end whose holds come from another thread than
// its clock's reader guards it (host::SteadyClock does).
class HeldTime {
 public:
  // A deadline that does not come; far enough below the limit that margins
  // can be taken off it or added to it without overflow.
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / 4;

  // The machine's time at the front end's time `outside`.
  std::int64_t Inside(std::int64_t outside) const { return held_ ? heldAt_ - total_ : outside - total_; }
  // The first front-end time at which the machine's time reaches `inside`;
  // kNever while held.
  std::int64_t Outside(std::int64_t inside) const {
    return held_ || inside >= kNever - total_ ? kNever : inside + total_;
  }
  bool Held() const { return held_; }
  // The front end's time spent held before its time `outside`.
  std::int64_t HeldFor(std::int64_t outside) const { return outside - Inside(outside); }

  // Holds (true) or releases (false) at the front end's time `outside`;
  // returns whether that changed anything.
  bool Set(bool held, std::int64_t outside) {
    if (held == held_) return false;
    if (held) {
      heldAt_ = outside;
    } else {
      total_ += outside - heldAt_;
    }
    held_ = held;
    return true;
  }

 private:
  bool held_ = false;
  std::int64_t heldAt_ = 0;  // the front end's time at which the hold began
  std::int64_t total_ = 0;   // the time held before the current hold
};

}  // namespace pc
