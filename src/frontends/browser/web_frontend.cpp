// The browser front end: the emulated PC on a canvas. The program runs on the
// page's one thread; its halting point gives the thread back to the browser
// (the compiled code is suspended and resumed), which is when keys arrive,
// the picture is painted and the record file is stored. While the tab is
// hidden the PC holds still, and shown again until a key or a click.
#include "frontends/browser/web_frontend.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/browser/browser_keys.hpp"
#include "frontends/shared/changed_areas.hpp"
#include "frontends/shared/chosen_keys.hpp"
#include "platform/away_hold.hpp"
#include "platform/held_time.hpp"
#include "platform/machine.hpp"
#include "platform/render.hpp"
#include "platform/run_input.hpp"
#include "platform/text_cursor.hpp"

// ---------------------------------------------------------- the page's side
// The functions named zk... live in web_glue.js.

// Sleeps for about ms milliseconds (for ever when ms is infinite), or until
// the page wakes the program: for a key, or when the tab is shown again.
EM_ASYNC_JS(void, ZkWebSleep, (double ms), { await zkSleep(ms); });
EM_JS(void, ZkWebWake, (), { zkWake(); });
// Asks the browser for one display frame (ZkWebFrame), unless one is asked for.
EM_JS(void, ZkWebRequestFrame, (), { zkRequestFrame(); });
// Puts the picture's changed rectangles (count of them, x, y, width, height
// each) on the canvas.
EM_JS(void, ZkWebShow, (const std::uint8_t* rgba, int width, int height, const int* areas, int count),
      { zkShow(rgba, width, height, areas, count); });
EM_JS(void, ZkWebStarted, (), { zkStarted(); });
EM_JS(void, ZkWebEnded, (int exitCode), { zkEnded(exitCode); });
EM_JS(void, ZkWebLogLine, (const char* line), { console.log(UTF8ToString(line)); });
EM_JS(void, ZkWebTrace, (double generation, double dacWrites, int videoMode, double clocks),
      { zkTrace(generation, dacWrites, videoMode, clocks); });
// The line under the picture that says the PC holds until a key.
EM_JS(void, ZkWebShowHeld, (int held), { zkShowHeld(held != 0); });
// The keyboard's repeat the page asks for (?key-repeat=off|pc|host): 0, 1, 2.
EM_JS(int, ZkWebKeyRepeat, (), { return zkKeyRepeat(); });
EM_JS(int, ZkWebLanguage, (), { return zkLanguageCode(); });
// The page's parameter `name` (?keys-up=w) into out, as UTF-8; 0 when it
// is not given.
EM_JS(int, ZkWebParameter, (const char* name, char* out, int size), {
  var value = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (value == null) return 0;
  stringToUTF8(value, out, size);
  return 1;
});
// The time of day to start at, packed as hours, minutes, seconds and hundredths.
EM_JS(std::uint32_t, ZkWebTimeOfDay, (), { return zkStartTimeOfDay(); });
// Recorded runs (web_recording.js): whether to record, a line recorded, and
// the recording to replay (its length in bytes, -1 for none; then its text).
EM_JS(int, ZkWebRecording, (), { return zkRecordedLines ? 1 : 0; });
EM_JS(void, ZkWebRecordLine, (const char* line), { zkRecordLine(UTF8ToString(line)); });
// -2: a recording was asked for and could not be loaded.
EM_JS(int, ZkWebReplayLength, (), {
  if (zkReplayRefusal) return -2;
  return zkReplayText == null ? -1 : lengthBytesUTF8(zkReplayText);
});
EM_JS(void, ZkWebReplayText, (char* text, int size), { stringToUTF8(zkReplayText, text, size); });
// The recording will not be played: why (nothing when it was not loaded).
EM_JS(void, ZkWebRefuseReplay, (const char* error), { zkRefuseReplay(error ? UTF8ToString(error) : null); });

namespace {

constexpr double kPaintSlackMs = 4;

using pc::Key;

class WebFrontEnd final : public pc::FrontEnd {
 public:
  WebFrontEnd() : startMs_(emscripten_get_now()) {}

  bool HasGraphicsDisplay() const override { return true; }
  // The machine's clock: the page's, less the time the tab was hidden.
  std::int64_t NowClocks() override { return held_.Inside(PageClocks()); }

  // The page sleeps as the program does: until its deadline or a key, with
  // a display frame asked for only when there is a new picture to show (or
  // the text cursor blinks). Nothing else wakes it.
  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override {
    TraceScreenChange();
    // A frame that fell due while the program ran is painted now, at the
    // start of the sleep, where it delays no wake-up.
    if (frameDue_) Present();
    keyArrived_ = false;
    // A key for a program that sleeps through a timer's ticks goes into the
    // keyboard's buffer and waits there: waking for it would only mean
    // sleeping again (a key a step, in a game).
    sleepWantsKeys_ = wakeOnInput;
    for (;;) {
      std::int64_t now = NowClocks();
      if (now >= deadlineClocks || (wakeOnInput && keyArrived_) || closing_) {
        sleepWantsKeys_ = true;
        return;
      }
      if (held_.Held()) {
        // Hidden, nothing is due until the tab is shown again, which wakes us.
        ZkWebSleep(std::numeric_limits<double>::infinity());
        continue;
      }
      if (!frameDue_ && NeedsPainting(now)) ZkWebRequestFrame();
      // The cursor's next blink wakes the page too, to ask for its frame.
      std::int64_t wake = deadlineClocks;
      if (cursorBlinks_) wake = std::min(wake, pc::NextCursorPhaseClocks(now));
      // The browser's timers fire a little late, never early: sleep the whole
      // milliseconds, then give way once more for the remainder.
      const double ms = static_cast<double>(wake - now) * 1000.0 / pc::kPitInputHz;
      ZkWebSleep(wake < deadlineClocks ? std::ceil(ms) : std::floor(ms));
    }
  }

  // A halt without a sleep: a frame that fell due meanwhile is painted.
  void ShowAtHalt() override {
    if (frameDue_) Present();
  }

  void WriteStandardOutput(std::uint8_t ch) override {
    if (ch == '\n') {
      ZkWebLogLine(line_.c_str());
      line_.clear();
    } else if (ch != '\r') {
      line_.push_back(static_cast<char>(ch));
    }
  }

  pc::TimeOfDay StartTimeOfDay() override {
    const std::uint32_t packed = ZkWebTimeOfDay();
    return {static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
            static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
  }

  // A key going down (the browser's repeats marked as such) or up: what a
  // held key gives is the keyboard's setting.
  bool OnKey(const EmscriptenKeyboardEvent& event, bool down) {
    if (event.altKey || event.metaKey) return false;
    // The player's keys by the physical key, as in the window.
    std::optional<Key> key =
        event.ctrlKey ? std::nullopt : pc::shared::ChosenKey(PageKeys(), pc::web::HostKeyOfCode(event.code));
    if (!key) key = pc::web::DosKey(event.key, event.ctrlKey, event.shiftKey);
    if (!key) return false;
    key->action = !down          ? pc::KeyAction::Release
                  : event.repeat ? pc::KeyAction::Repeat
                                 : pc::KeyAction::Press;
    TypeKey(*key);
    return true;  // the page must not scroll or move the focus as well
  }

  // A key from the keyboard, the touch controls or a gamepad. While held it
  // reaches nobody; the first press after the return only ends the hold; a
  // break key ends the program (platform/away_hold.hpp).
  void TypeKey(const Key& key) {
    switch (away_.OnKey(key)) {
      case pc::AwayHold::Verdict::Pass:
        Type(key);
        break;
      case pc::AwayHold::Verdict::Swallow:
        UpdateHold();
        break;
      case pc::AwayHold::Verdict::End:
        closing_ = true;
        UpdateHold();
        break;
    }
  }

  // The tab hidden (true) or shown again (false). Hidden, the PC holds
  // still: its clock stops and no key reaches it; shown again it holds on
  // until a key or a click, then goes on exactly where it was.
  void SetHidden(bool hidden) {
    if (hidden) Type(pc::kAllKeysUp);  // no key-up comes while hidden
    away_.SetAway(hidden);
    UpdateHold();
  }

  // A click or a tap on the page.
  void OnClick() {
    if (away_.OnClick()) UpdateHold();
  }

  // A break key while held ends the program as a closed window does.
  bool CloseRequested() override { return closing_; }

  // The display frame asked for, while the program sleeps with sleepLeftMs
  // to go. Painting takes about a millisecond: in a short sleep, between two
  // timer ticks, it waits for the next sleep's start.
  void OnFrame(double sleepLeftMs) {
    frameDue_ = true;
    if (sleepLeftMs > kPaintSlackMs) Present();
  }

  // Paints the screen if it has changed since it was last painted: only the
  // tiles that changed are converted and put on the canvas; a change of
  // colours alone converts the whole picture from its colour numbers.
  void Present() {
    frameDue_ = false;
    const std::int64_t now = NowClocks();
    if (!NeedsPainting(now)) return;
    const bool cursorVisible = pc::CursorPhaseVisible(now);
    shownGeneration_ = pc::ScreenGeneration();
    shownCursor_ = cursorVisible;
    const pc::VideoTiles changed = pc::UpdateIndexed(indexed_, seen_, cursorVisible);
    cursorBlinks_ = indexed_.height < pc::kScreenHeight && pc::CursorShapeShows(pc::GetCursorShape());
    // The canvas takes bytes red, green, blue, alpha: on this little-endian
    // machine one word 0xAABBGGRR. The colours are turned so, and the
    // picture converted with them straight into the canvas's bytes.
    for (std::uint32_t& colour : indexed_.colours) {
      colour = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    }
    const pc::VideoTiles converted = pc::ApplyIndexed(indexed_, changed, applied_, rgba_);
    areas_.clear();
    for (const pc::shared::Area& a : pc::shared::TileAreas(converted, rgba_.width, rgba_.height)) {
      areas_.insert(areas_.end(), {a.x, a.y, a.width, a.height});
    }
    if (areas_.empty()) return;  // the same picture again: a DAC written with what it held
    ZkWebShow(reinterpret_cast<const std::uint8_t*>(rgba_.pixels.data()), rgba_.width, rgba_.height,
              areas_.data(), static_cast<int>(areas_.size() / 4));
  }

 private:
  // Whether the screen shows something other than the last picture painted.
  bool NeedsPainting(std::int64_t now) const {
    return pc::ScreenGeneration() != shownGeneration_ ||
           (cursorBlinks_ && pc::CursorPhaseVisible(now) != shownCursor_);
  }

  std::int64_t PageClocks() const {
    return static_cast<std::int64_t>((emscripten_get_now() - startMs_) * (pc::kPitInputHz / 1000.0));
  }

  void Type(const Key& key) {
    if (!pc::PushKey(key)) return;  // a key going up, or a repeat the keyboard drops
    keyArrived_ = true;
    if (sleepWantsKeys_) ZkWebWake();
  }

  // For the page's timing trace: when each new picture became ready to show,
  // by the page's clock and by the machine's (which a test's runner shares).
  void TraceScreenChange() {
    const std::uint64_t generation = pc::ScreenGeneration();
    if (generation == tracedGeneration_) return;
    tracedGeneration_ = generation;
    ZkWebTrace(static_cast<double>(generation), static_cast<double>(pc::DacRegisterWrites()),
               pc::CurrentVideoMode(), static_cast<double>(NowClocks()));
  }

  // The clock held while the hold lasts (not while the program is ending),
  // the line under the picture shown, the sleep woken at the release.
  void UpdateHold() {
    const bool hold = away_.Held() && !closing_;
    ZkWebShowHeld(hold ? 1 : 0);
    if (held_.Set(hold, PageClocks()) && !hold) ZkWebWake();
    if (closing_) ZkWebWake();
  }

  double startMs_;
  pc::HeldTime held_;
  pc::AwayHold away_;
  bool closing_ = false;
  bool keyArrived_ = false;
  bool sleepWantsKeys_ = true;  // not asleep, or asleep until a key
  bool frameDue_ = false;
  std::string line_;
  std::uint64_t shownGeneration_ = ~std::uint64_t{0};
  bool shownCursor_ = false;
  bool cursorBlinks_ = false;  // text mode with the cursor shown
  std::uint64_t tracedGeneration_ = 0;
  // The screen as colour numbers, kept up to date from the changed tiles,
  // and as the canvas's bytes in the colours applied last.
  pc::IndexedPicture indexed_;
  pc::ScreenSeen seen_;
  pc::Colours applied_{};
  pc::Picture rgba_;
  std::vector<int> areas_;  // x, y, width, height of each rectangle painted
};

WebFrontEnd* running = nullptr;

class PageRecording final : public pc::RecordWriter {
 public:
  void WriteLine(std::string_view line) override { ZkWebRecordLine(std::string(line).c_str()); }
};

// The run's input as the page asks for it; false (with error) when the
// recording to replay cannot be read.
bool PageRunInput(const std::string& recordFile, PageRecording& recording, pc::RunInput& input,
                  std::string& error) {
  const int length = ZkWebReplayLength();
  if (length == -2) return false;
  if (length >= 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ZkWebReplayText(text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    pc::InputRecord record;
    if (!pc::ParseInputRecord(std::string_view(text), record, error)) return false;
    input = pc::ReplayOf(std::move(record), recordFile);
  } else if (ZkWebRecording() != 0) {
    input = pc::RecordingTo(recording, recordFile);
  }
  return true;
}

EM_BOOL OnKeyEvent(int eventType, const EmscriptenKeyboardEvent* event, void* /*userData*/) {
  return running && running->OnKey(*event, eventType == EMSCRIPTEN_EVENT_KEYDOWN);
}

// With the focus gone no key-up will come: every key counts as up.
EM_BOOL OnBlur(int /*eventType*/, const EmscriptenFocusEvent* /*event*/, void* /*userData*/) {
  if (running) running->TypeKey(pc::kAllKeysUp);
  return false;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebFrame(double sleepLeftMs) {
  if (running) running->OnFrame(sleepLeftMs);
}

// A key from the page's touch controls, named as a KeyboardEvent names it.
extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebPressKey(const char* name) {
  if (!running) return;
  if (const std::optional<Key> key = pc::web::DosKey(name, false, false)) running->TypeKey(*key);
}

const pc::shared::KeyMap& PageKeys() {
  static const pc::shared::KeyMap keys = [] {
    std::array<std::string, pc::shared::kGameKeyCount> texts;
    std::array<const char*, pc::shared::kGameKeyCount> given{};
    for (std::size_t g = 0; g < texts.size(); ++g) {
      char value[256];
      const std::string name = "keys-" + std::string(pc::shared::kGameKeyNames[g]);
      if (ZkWebParameter(name.c_str(), value, sizeof value) == 0) continue;
      texts[g] = value;
      given[g] = texts[g].c_str();
    }
    std::string problems;
    const pc::shared::KeyChoice choice = pc::web::KeysOfParameters(given, &problems);
    if (!problems.empty()) ZkWebLogLine(("zirkovan: " + problems.substr(0, problems.size() - 1)).c_str());
    return pc::shared::MapOf(choice);
  }();
  return keys;
}

void TypeFromPage(const pc::Key& key) {
  if (running) running->TypeKey(key);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebHold(int hidden) {
  if (running) running->SetHidden(hidden != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ZkWebClick() {
  if (running) running->OnClick();
}

int RunInBrowser(const std::function<void()>& programMain, const std::string& recordFile) {
  // Files are created as a shell would create them; the browser's file
  // system otherwise starts with every permission masked off.
  ::umask(022);
  pc::UseFileStore(&pc::web::PageFileStore());
  const int repeat = ZkWebKeyRepeat();
  pc::SetKeyRepeat(repeat == 1   ? pc::KeyRepeatMode::Pc
                   : repeat == 2 ? pc::KeyRepeatMode::Host
                                 : pc::KeyRepeatMode::Off);
  pc::SetLanguage(ZkWebLanguage() == 1 ? pc::Language::English : pc::Language::Czech);
  PageRecording recording;
  pc::RunInput input;
  if (std::string error; !PageRunInput(recordFile, recording, input, error)) {
    ZkWebLogLine(("zirkovan: the recording cannot be replayed: " + error).c_str());
    ZkWebRefuseReplay(error.empty() ? nullptr : error.c_str());
    ZkWebEnded(2);
    return 2;
  }
  WebFrontEnd frontEnd;
  running = &frontEnd;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKeyEvent);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKeyEvent);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnBlur);
  ZkWebStarted();
  const int exitCode = pc::RunProgram(frontEnd, programMain, std::move(input));
  frontEnd.Present();  // the last picture, as the program left it
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  running = nullptr;
  ZkWebEnded(exitCode);
  return exitCode;
}
