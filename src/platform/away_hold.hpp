// A moment to come back. A front end holds the PC still while the player is
// away (the window without the focus, minimised or hidden, the page's tab
// hidden, the terminal without the focus or too small for the picture); when
// the cause is gone the hold goes on until one key press (or click), which
// only ends it: it is neither given to the program nor recorded. A player
// who comes back to a running game has lost it before finding the keys.
//
// The break keys still end the program during a hold, as a closed window
// does: the front end is told so and ends it with 255.
//
// Not synchronised: the front end keeps it on the thread that sees its keys.
#pragma once

#include <cstdint>

#include "platform/machine.hpp"

namespace pc {

// What a front end shows while held (the window's title, a line under the
// page's picture, the terminal's status line).
// In both languages for the Czech game; the English game says it in English alone.
inline constexpr const char* kHeldNotice = "zastaveno - stisknete klavesu / paused - press a key";
inline constexpr const char* kHeldNoticeEnglish = "paused - press a key";
inline const char* HeldNotice() {
  return GetLanguage() == Language::English ? kHeldNoticeEnglish : kHeldNotice;
}

class AwayHold {
 public:
  enum class Verdict {
    Pass,     // not held: the key goes to the machine as usual
    Swallow,  // held, or the key that ended the hold: nobody gets it
    End,      // a break key while held: end the program as a closed window does
  };

  // Whether a cause keeps the player away now; returns whether Held() changed.
  bool SetAway(bool away) {
    const bool was = Held();
    away_ = away;
    if (away) waitingForKey_ = true;
    return Held() != was;
  }

  // A key from the host. The first press after the cause has gone ends the
  // hold; so that holding that key on does not type it either, its repeats
  // are swallowed until it goes up. Key-ups always pass (they only stop the
  // keyboard's repeat).
  Verdict OnKey(const Key& key) {
    if (key.action == KeyAction::Release) {
      if (key.scan == 0 || key.scan == endedBy_) endedBy_ = kNone;
      return Verdict::Pass;
    }
    if (Held()) {
      if (key.ctrlBreak || key.ascii == 3) return Verdict::End;
      if (!away_ && key.action != KeyAction::Repeat) {
        waitingForKey_ = false;
        endedBy_ = key.action == KeyAction::Press ? key.scan : kNone;
      }
      return Verdict::Swallow;
    }
    if (key.action == KeyAction::Repeat && key.scan == endedBy_) return Verdict::Swallow;
    return Verdict::Pass;
  }

  // A click: after the cause has gone it ends the hold as a key does.
  // Returns whether Held() changed.
  bool OnClick() {
    if (away_ || !waitingForKey_) return false;
    waitingForKey_ = false;
    return true;
  }

  bool Held() const { return away_ || waitingForKey_; }
  bool Away() const { return away_; }
  // Back, but the key that ends the hold has not come yet.
  bool WaitingForKey() const { return !away_ && waitingForKey_; }

 private:
  static constexpr std::uint16_t kNone = 0x100;  // no scan code
  bool away_ = false;
  bool waitingForKey_ = false;
  std::uint16_t endedBy_ = kNone;  // the key whose press ended the hold, while it is down
};

}  // namespace pc
