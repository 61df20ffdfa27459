// The headless machine: a front end with a virtual clock, scripted keys and
// captured standard output, for tests, the runner and benchmarks. Time moves
// only while the program halts, and then jumps straight to the next event, so
// a whole game runs in milliseconds and the same way every time.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/held_time.hpp"
#include "platform/machine.hpp"
#include "platform/render.hpp"
#include "platform/run_input.hpp"

namespace pc {

// Graphics the machine pretends to have.
enum class HeadlessDisplay {
  Vga,         // a VGA display: every mode can be set
  NoGraphics,  // a terminal: no graphics display at all
  NoVgaMode,   // a display whose 640 x 480 x 16 mode cannot be set
};

struct ScriptedKey {
  std::int64_t atClocks;  // virtual time at which the key is typed
  Key key;
};

struct HeadlessConfig {
  TimeOfDay startTime{12, 0, 0, 0};
  HeadlessDisplay display = HeadlessDisplay::Vga;
  // Virtual time after which the run is cut off (RunResult::timedOut).
  std::int64_t limitClocks = 3600 * kPitInputHz;
  // When set, standard input counts as ended once the script is used up.
  bool inputEndsAfterScript = false;
};

struct RunResult {
  int exitCode = 0;
  bool timedOut = false;
  std::string standardOutput;
};

class HeadlessMachine final : public FrontEnd {
 public:
  explicit HeadlessMachine(HeadlessConfig config = {});

  // Keys, in any order of calls; they are typed at their virtual times.
  void TypeKeyAt(std::int64_t atClocks, Key key);
  // Typed right away, at the current virtual time.
  void TypeKeyNow(Key key);
  // Runs an action when virtual time reaches atClocks (a screenshot, a check).
  void AtTime(std::int64_t atClocks, std::function<void()> action);
  // Holds the PC still from atClocks for forClocks, as a window does while it
  // is minimised: the virtual time goes on, the machine's clock does not, and
  // keys due meanwhile are typed at the release. Times given to TypeKeyAt,
  // AtTime and the limit are the virtual time, which a hold does not stop.
  // Holds that overlap hold until the last of them ends.
  void HoldAt(std::int64_t atClocks, std::int64_t forClocks);
  bool Held() const { return held_.Held(); }

  // Called at every halt through which the virtual time moves on: what the
  // screen holds then is what the program shows while it waits.
  void OnHalt(std::function<void()> watcher) { haltWatcher_ = std::move(watcher); }

  // The run is asked to end (as a closed window asks) once *flag is not 0: a
  // stop signal's handler sets it.
  void CloseWhen(const volatile std::sig_atomic_t* flag) { closeFlag_ = flag; }

  // The run's input may be recorded or replayed (run_input.hpp).
  RunResult Run(const std::function<void()>& programMain, RunInput input = {});

  // FrontEnd
  bool HasGraphicsDisplay() const override;
  bool CanSetVgaMode() const override;
  // The machine's clock: the virtual time less the time held.
  std::int64_t NowClocks() override { return held_.Inside(now_); }
  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override;
  void WriteStandardOutput(std::uint8_t ch) override { stdout_.push_back(static_cast<char>(ch)); }
  bool StandardInputEnded() const override;
  bool CloseRequested() override { return closeFlag_ != nullptr && *closeFlag_ != 0; }
  TimeOfDay StartTimeOfDay() override { return config_.startTime; }
  void Service() override;
  // The virtual time, which runs on through holds.
  std::int64_t Now() const { return now_; }

 private:
  struct TimedAction {
    std::int64_t atClocks;
    std::function<void()> action;
  };
  // Items in time order, equal times in the order they were added. Adding
  // in time order costs O(1), a run of out-of-order additions one sort, so a
  // script of n keys takes time in proportion to n (log n at worst).
  template <typename Item>
  class TimeQueue {
   public:
    void Add(Item item);
    bool Empty() const { return next_ == items_.size(); }
    Item& Front();
    void Pop();

   private:
    std::vector<Item> items_;
    std::size_t next_ = 0;
    bool sorted_ = true;
  };

  bool FireDue();
  HeadlessConfig config_;
  const volatile std::sig_atomic_t* closeFlag_ = nullptr;
  std::int64_t now_ = 0;
  HeldTime held_;
  int holds_ = 0;  // holds begun and not yet ended
  TimeQueue<ScriptedKey> keys_;
  TimeQueue<TimedAction> actions_;
  std::function<void()> haltWatcher_;
  std::string stdout_;
};

// Keys by name, as the runner's scripts and tests spell them.
Key KeyChar(char c);  // printable character, Enter '\r', Esc 27, Backspace 8, Tab 9
Key KeyEnter();
Key KeyEsc();
Key KeyUp();
Key KeyDown();
Key KeyLeft();
Key KeyRight();
Key KeyCtrlC();
Key KeyCtrlBreak();

// Conversions for scripts: one timer tick at the program's rate is 3276 clocks.
inline constexpr std::int64_t kClocksPerFastTick = 3276;
constexpr std::int64_t MillisecondsToClocks(std::int64_t ms) {
  return ms * kPitInputHz / 1000;
}

// Saves what the screen shows now as a PNG (the same picture a window would
// show: graphics 640 x 480, text 640 x 400). False when the file cannot be written.
bool SaveScreenshot(const std::string& path);
// The picture SaveScreenshot writes, as the screen is now. It is kept from
// shot to shot and converted again only where the screen changed.
const Picture& ScreenshotPicture();

}  // namespace pc
