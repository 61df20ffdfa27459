// The terminal: the text screen drawn with ANSI colours when standard output
// is a terminal, and, where the terminal can show pictures, a VGA drawn in
// kitty graphics, sixel or colour half blocks; keys read raw from standard
// input, and the terminal put back as it was on every way out.
//
// The program's thread only brings a shared picture of colour numbers up to
// the screen where it changed (at most 30 times a second) and leaves the
// rest in a slot; a writer thread takes the changed tiles, encodes and writes
// them. A snapshot not yet taken is replaced by the next and the changes pile
// up, so a slow terminal skips pictures but never holds back the program or a
// tick.
#include "frontends/terminal/terminal_frontend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontends/terminal/block_encoder.hpp"
#include "frontends/terminal/kept_pictures.hpp"
#include "frontends/terminal/kitty_encoder.hpp"
#include "frontends/terminal/sixel_encoder.hpp"
#include "frontends/terminal/terminal_input.hpp"
#include "frontends/terminal/terminal_layout.hpp"
#include "frontends/terminal/terminal_picture.hpp"
#include "frontends/terminal/terminal_query.hpp"
#include "frontends/terminal/terminal_screen.hpp"
#include "host/host_clock.hpp"
#include "host/posix/ending_signals.hpp"
#include "host/posix/fd_io.hpp"
#include "host/posix/sleep_time.hpp"
#include "host/standard_descriptors.hpp"
#include "platform/away_hold.hpp"
#include "platform/render.hpp"
#include "platform/text_cursor.hpp"

namespace pc {
namespace {

using host::kMillis;
constexpr std::int64_t kInputPollInterval = 2 * kMillis;
// Drawing more often than this only floods a slow terminal.
constexpr std::int64_t kDrawInterval = 1000 * kMillis / 30;
// An Esc with nothing after it for this long was the Esc key itself.
constexpr std::int64_t kEscapeTimeout = 30 * kMillis;
// One read takes at most this much of standard input, so a flood (a pipe
// from /dev/zero, a huge file) costs a bounded amount of time and memory per
// look. While the keyboard buffer is full, or after a read that filled the
// whole chunk (no keyboard types that fast), it is read at most once a tick.
constexpr std::size_t kReadChunk = 4096;

// The wait for the terminal's answer to the queries: an SSH round trip can
// be long, and every terminal answers the device attributes.
constexpr std::int64_t kQueryTimeout = 1000 * kMillis;

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// A synchronised update begun and ended (private mode 2026).
constexpr char kBeginUpdate[] = "\x1b[?2026h";
constexpr char kEndUpdate[] = "\x1b[?2026l";
// Focus reports on (CSI I, CSI O) and off.
constexpr char kFocusOn[] = "\x1b[?1004h";
constexpr char kFocusOff[] = "\x1b[?1004l";
// The kitty keyboard protocol's enhancements popped again: kitty keeps a
// stack for each screen, so they are pushed on the alternate screen and
// popped before leaving it.
constexpr char kKeyboardPop[] = "\x1b[<u";
// Before leaving pictures: ends an image command a signal cut off (a string
// terminator does nothing elsewhere) and removes kitty's images.
constexpr char kEndGraphics[] = "\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\";

// What the signal handlers and the exit handler need to put the terminal
// back; only async-signal-safe calls touch it there.
struct TerminalRestore {
  termios savedMode{};
  volatile sig_atomic_t modeChanged = 0;
  volatile sig_atomic_t screenEntered = 0;
  volatile sig_atomic_t graphicsShown = 0;
  volatile sig_atomic_t breakSignals = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t focusReported = 0;
  volatile sig_atomic_t keyboardPushed = 0;
  volatile sig_atomic_t continued = 0;  // back from a stop: the terminal is to be set up again
  int wakeWrite = -1;
};
TerminalRestore restore;

void RestoreTerminal() {
  if (restore.keyboardPushed != 0) {
    restore.keyboardPushed = 0;
    host::WriteFully(STDOUT_FILENO, kKeyboardPop, sizeof kKeyboardPop - 1);
  }
  if (restore.focusReported != 0) {
    restore.focusReported = 0;
    host::WriteFully(STDOUT_FILENO, kFocusOff, sizeof kFocusOff - 1);
  }
  if (restore.screenEntered != 0) {
    restore.screenEntered = 0;
    if (restore.graphicsShown != 0) host::WriteFully(STDOUT_FILENO, kEndGraphics, sizeof kEndGraphics - 1);
    host::WriteFully(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
  }
  if (restore.modeChanged != 0) {
    restore.modeChanged = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &restore.savedMode);
  }
}

void Wake() {
  if (restore.wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(restore.wakeWrite, &byte, 1);
  }
}

// Interrupt, terminate, hang-up: the first ends the program like the break
// key (exit procedures run, code 255); a second one does not wait for that.
void OnStopSignal(int signal) {
  const bool first = restore.breakSignals == 0;
  restore.breakSignals = restore.breakSignals + 1;
  if (first) {
    Wake();
    return;
  }
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void OnCrashSignal(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Ctrl+Z, kill -TSTP, and a read or write from the background: the shell
// gets its terminal back as it was, the process stops (by the signal's own
// default, with the handler's mask lifted by SA_NODEFER), and once it is
// continued the program's thread sets the terminal up again and draws the
// whole picture.
void OnSuspend(int signal) {
  const int savedErrno = errno;
  struct sigaction mine {};
  sigaction(signal, nullptr, &mine);
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  sigaction(signal, &mine, nullptr);
  restore.continued = 1;
  Wake();
  errno = savedErrno;
}

void OnContinue(int) {
  restore.continued = 1;
  Wake();
}

void OnResize(int) {
  restore.resized = 1;
  Wake();
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSuspendSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Ctrl+Z as the terminal sends it while its own signal keys are off.
constexpr std::uint8_t kSuspendKey = 26;

// What the writer thread draws: the text screen as it was, or (graphics)
// the shared picture.
struct Snapshot {
  bool graphics = false;
  std::array<std::uint8_t, kTextScreenBytes> text{};
  term::TerminalCursor cursor;
  int columns = kTextColumns, rows = kTextRows;
  int cellWidth = 0, cellHeight = 0;
  bool redraw = false;      // the terminal's content is unknown (resized)
  bool statusLine = false;  // held: the bottom row says so
};

// Encodes the snapshots and writes them to standard output on its own
// thread, newest first: one waiting is replaced by the next.
class Writer {
 public:
  Writer(term::GraphicsMode mode, bool trueColour, const term::TerminalReplies& replies)
      : mode_(mode), trueColour_(trueColour), replies_(replies) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Hands a snapshot over; the caller's is swapped with a spare, so no
  // memory is allocated once the two exist. In graphics the shared picture
  // is brought up to the screen where it changed since seen.
  void Submit(Snapshot& snapshot, ScreenSeen& seen) {
    {
      std::lock_guard lock(mutex_);
      if (snapshot.graphics) changed_ |= UpdateIndexed(screen_, seen, false);
      snapshot.redraw |= pending_ && slot_.redraw;
      std::swap(slot_, snapshot);
      pending_ = true;
    }
    wake_.notify_one();
  }

  // Waits until everything handed over has been written.
  void Finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
  }

 private:
  void Loop() {
    Snapshot work;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        std::swap(work, slot_);
        pending_ = false;
        busy_ = true;
        if (work.graphics) {
          pictures_.Take(screen_, changed_);
          changed_.reset();
        }
      }
      std::string bytes = Encode(work);
      // One picture, one synchronised update: a terminal that knows the
      // mode shows it whole, not as its bytes come; others ignore it.
      if (!bytes.empty()) {
        bytes.insert(0, kBeginUpdate);
        bytes += kEndUpdate;
      }
      host::WriteFully(STDOUT_FILENO, bytes.data(), bytes.size());
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
      }
      idle_.notify_all();
    }
  }

  std::string Encode(const Snapshot& s) {
    std::string out;
    if (s.redraw || s.graphics != showingGraphics_) {
      if (mode_ == term::GraphicsMode::Kitty) out += term::KittyEncoder::DeleteAll();
      out += "\x1b[0m\x1b[2J";
      if (s.graphics) out += "\x1b[?25l";  // the text screen's cursor, if it showed one
      painter_.Invalidate();
      kitty_.Reset();
      sixel_.Reset();
      blocks_.Reset();
      requestShown_ = false;
      showingGraphics_ = s.graphics;
    }
    if (!s.graphics) {
      out += painter_.Update(s.text.data(), s.cursor, s.columns, s.rows);
      if (s.redraw && s.statusLine) out += StatusLine(s);
      return out;
    }
    switch (mode_) {
      case term::GraphicsMode::Kitty:
      case term::GraphicsMode::Sixel: {
        const term::IndexedPicture& screen = pictures_.Screen();
        const term::PictureLayout layout =
            term::LayoutPicture(mode_, screen.width, screen.height,
                                {s.columns, s.rows, s.cellWidth, s.cellHeight, replies_.sixelWidth,
                                 replies_.sixelHeight, s.statusLine});
        if (!layout.fits) {
          if (!requestShown_) {
            if (mode_ == term::GraphicsMode::Kitty) out += term::KittyEncoder::DeleteAll();
            out += term::EnlargeRequest(layout.neededColumns, layout.neededRows);
          }
          requestShown_ = true;
          kitty_.Reset();
          sixel_.Reset();
          break;
        }
        if (requestShown_) out += "\x1b[0m\x1b[2J";
        requestShown_ = false;
        if (s.redraw && s.statusLine) out += StatusLine(s);
        std::vector<term::PixelRect> changed;
        if (mode_ == term::GraphicsMode::Sixel) {
          const term::IndexedPicture& picture =
              pictures_.Registers(layout.size, replies_.colourRegisters, changed);
          out += sixel_.Update(picture, {layout.cellHeight, layout.topRow, layout.leftColumn}, changed);
          break;
        }
        const std::string update = kitty_.Update(pictures_.Rgb(layout.size, changed), changed);
        if (update.empty()) break;
        out += "\x1b[" + std::to_string(layout.topRow + 1) + ';' + std::to_string(layout.leftColumn + 1) +
               'H' + update;
        // With the cursor hidden kitty shows a new or edited image only when
        // text changes too: the last cell of the bottom row, under or beside
        // the picture and after the status line, black on black, turns from
        // '.' to ' ' and back.
        kittyNudge_ = !kittyNudge_;
        out += "\x1b[" + std::to_string(s.rows) + ';' + std::to_string(s.columns) + "H\x1b[0;30;40m" +
               (kittyNudge_ ? '.' : ' ') + "\x1b[0m";
        break;
      }
      case term::GraphicsMode::Blocks:
        out += blocks_.Update(pictures_, s.columns, s.rows, trueColour_);
        if (s.redraw && s.statusLine && term::LayoutBlocks(s.columns, s.rows).fits) out += StatusLine(s);
        break;
      case term::GraphicsMode::Auto:
      case term::GraphicsMode::None:
        break;
    }
    return out;
  }

  // The notice of a hold on the bottom row, clipped to it; written with the
  // whole screen, which is drawn again when the hold ends.
  static std::string StatusLine(const Snapshot& s) {
    const auto room = static_cast<std::size_t>(std::max(0, s.columns - 1));
    return "\x1b[" + std::to_string(s.rows) + ";1H\x1b[0;30;47m" + std::string(HeldNotice()).substr(0, room) +
           "\x1b[0m";
  }

  const term::GraphicsMode mode_;
  const bool trueColour_;
  const term::TerminalReplies replies_;  // sixel's registers and largest image
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  Snapshot slot_;
  // The screen in colour numbers, kept by the program's thread, and the
  // tiles of it changed since the writer last took them.
  pc::IndexedPicture screen_;
  VideoTiles changed_;
  bool pending_ = false;
  bool busy_ = false;
  bool stopping_ = false;
  // The writer thread's own: its copy of the screen and the pictures made
  // from it, and what the terminal shows.
  term::KeptPictures pictures_;
  term::ScreenPainter painter_;
  term::KittyEncoder kitty_;
  term::SixelEncoder sixel_;
  term::BlockEncoder blocks_;
  bool showingGraphics_ = false;
  bool kittyNudge_ = false;
  bool requestShown_ = false;
  std::thread thread_;
};

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(term::GraphicsMode requested, const shared::KeyMap& keys, std::string* keysNote) {
    decoder_.Choose(keys);
    host::OpenStandardDescriptors();
    host::UseFineTimerSlack();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead_ = pipeFds[0];
      restore.wakeWrite = pipeFds[1];
    }
    restore.breakSignals = 0;
    InstallSignals();
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      std::atexit(RestoreTerminal);
      atExitRegistered = true;
    }

    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    if (inputIsTerminal && tcgetattr(STDIN_FILENO, &restore.savedMode) == 0) {
      // Keys one by one, without echo; Ctrl+C is a key (the program's break
      // key), not the terminal's interrupt. Output processing stays as it is.
      termios raw = restore.savedMode;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
      raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) restore.modeChanged = 1;
      rawMode_ = raw;
    }
    drawing_ = isatty(STDOUT_FILENO) == 1;
    graphics_ = term::GraphicsMode::None;
    if (drawing_) {
      ReadTerminalSize();
      // Only a terminal on both sides can be asked; "none" asks nothing, so
      // it behaves exactly as a terminal without graphics always did.
      if (requested != term::GraphicsMode::None && inputIsTerminal && restore.modeChanged != 0) {
        QueryTerminal(requested);
      }
      if (pixelWidth_ > 0 && pixelHeight_ > 0 && replies_.cellHeight <= 0) {
        replies_.cellWidth = pixelWidth_ / columns_;
        replies_.cellHeight = pixelHeight_ / rows_;
      }
      graphics_ = term::ChooseMode(requested, replies_);
      const char* colourTerm = std::getenv("COLORTERM");
      const std::string_view colours = colourTerm ? colourTerm : "";
      writer_ = std::make_unique<Writer>(graphics_, colours == "truecolor" || colours == "24bit", replies_);
      restore.screenEntered = 1;
      host::WriteFully(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
      if (inputIsTerminal && restore.modeChanged != 0) {
        // Keys come from this terminal: it reports its focus, and where it
        // answered the kitty keyboard protocol's query, its keys' presses,
        // repeats and releases.
        restore.focusReported = 1;
        host::WriteFully(STDOUT_FILENO, kFocusOn, sizeof kFocusOn - 1);
        if (replies_.kittyKeyboard) {
          // Pushed, then asked again: only a terminal that now says it
          // reports event types sends the releases a press waits for.
          restore.keyboardPushed = 1;
          replies_.attributes = false;
          std::string pending;
          Ask("\x1b[>" + std::to_string(term::kKittyKeyboardFlags) + "u\x1b[?u\x1b[c", pending);
          replies_.attributes = true;
          KeepTyped(pending);
          if ((replies_.kittyKeyboardFlags & 2) != 0) {
            decoder_.SetKeyEvents(true);
          } else {
            restore.keyboardPushed = 0;
            host::WriteFully(STDOUT_FILENO, kKeyboardPop, sizeof kKeyboardPop - 1);
          }
        }
      }
    }
    if (keysNote != nullptr) *keysNote = decoder_.KeypadNote();
    wasRaw_ = restore.modeChanged != 0;
    wasFocus_ = restore.focusReported != 0;
    wasKeyboard_ = restore.keyboardPushed != 0;
  }

  ~TerminalFrontEnd() override {
    std::fflush(stdout);
    if (writer_) {
      writer_->Finish();
      writer_.reset();
    }
    if (drawing_ && restore.screenEntered != 0) {
      // The last picture stays readable after the program: the text screen
      // as lines on the terminal's own screen.
      const std::string transcript =
          CurrentVideoMode() == kBiosTextMode ? term::ScreenPainter::Transcript(TextScreen()) : std::string();
      RestoreTerminal();
      host::WriteFully(STDOUT_FILENO, transcript.data(), transcript.size());
    }
    RestoreTerminal();
    restore.graphicsShown = 0;
    for (std::size_t i = 0; i < savedActions_.size(); ++i)
      sigaction(savedSignals_[i], &savedActions_[i], nullptr);
    if (restore.wakeWrite >= 0) close(restore.wakeWrite);
    restore.wakeWrite = -1;
    if (wakeRead_ >= 0) close(wakeRead_);
  }
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  bool HasGraphicsDisplay() const override { return graphics_ != term::GraphicsMode::None; }
  std::int64_t NowClocks() override { return clock_.NowClocks(); }
  TimeOfDay StartTimeOfDay() override { return host::LocalTimeOfDay(); }
  bool StandardInputEnded() const override { return inputEnded_; }
  bool CloseRequested() override {
    closeReported_ = restore.breakSignals != 0 || endWanted_;
    return closeReported_;
  }
  // On a terminal the text screen shows the program's output where DOS put
  // it; elsewhere the output goes out as bytes and nobody sees a screen.
  bool EchoConsoleToTextScreen() const override { return drawing_; }

  void WriteStandardOutput(std::uint8_t ch) override {
    if (drawing_) return;  // shown through the text screen
    std::fputc(ch, stdout);
    outputPending_ = true;
  }

  void Service() override {
    if (busy_) return;
    busy_ = true;
    const std::int64_t now = host::MonotonicNanos();
    if (now >= nextInputPoll_) ReadInput(now);
    busy_ = false;
  }

  void ShowAtHalt() override {
    const std::int64_t now = host::MonotonicNanos();
    if (now >= nextDraw_ && DrawWanted()) Draw(now);
  }

  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override {
    busy_ = true;
    if (outputPending_) {
      std::fflush(stdout);
      outputPending_ = false;
    }
    const std::uint64_t keysBefore = keysPushed_;
    // Input that had already ended wakes nobody: the caller knows, and
    // waking at once would make every wait at an ended input spin.
    const bool endedBefore = inputEnded_;
    for (;;) {
      std::int64_t now = host::MonotonicNanos();
      ReadInput(now);
      // A close already reported does not end the sleep: a recorded run
      // ends only at the next tick.
      const bool closing = (restore.breakSignals != 0 || endWanted_) && !closeReported_;
      if (closing || (wakeOnInput && (keysPushed_ != keysBefore || (inputEnded_ && !endedBefore)))) break;
      if (now >= nextDraw_ && DrawWanted()) {
        Draw(now);
        now = host::MonotonicNanos();
      }
      // Asked again every time: a hold that ends meanwhile lets the time go on.
      const std::int64_t deadline = clock_.DeadlineNanos(deadlineClocks);
      if (now >= deadline) break;
      std::int64_t wake = deadline;
      if (DrawWanted()) wake = std::min(wake, nextDraw_);
      if (decoder_.Holding()) wake = std::min(wake, lastInput_ + HoldTimeout());
      const bool watchInput = !inputEnded_ && (!Throttled() || now >= nextThrottledRead_);
      if (!inputEnded_ && !watchInput) wake = std::min(wake, nextThrottledRead_);
      WaitForActivity(std::max<std::int64_t>(wake - now, 0), watchInput);
    }
    busy_ = false;
  }

 private:
  void InstallSignals() {
    auto install = [&](int signal, void (*handler)(int), int flags) {
      struct sigaction action {};
      action.sa_handler = handler;
      action.sa_flags = flags;
      sigemptyset(&action.sa_mask);
      struct sigaction old {};
      if (sigaction(signal, &action, &old) == 0) {
        savedSignals_.push_back(signal);
        savedActions_.push_back(old);
      }
    };
    for (int s : host::EndingSignals()) install(s, OnStopSignal, SA_RESTART);
    for (int s : kCrashSignals) install(s, OnCrashSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER));
    for (int s : kSuspendSignals) install(s, OnSuspend, static_cast<int>(SA_RESTART | SA_NODEFER));
    install(SIGCONT, OnContinue, SA_RESTART);
    install(SIGXFSZ, SIG_IGN, 0);
    install(SIGWINCH, OnResize, SA_RESTART);
  }

  // Asks what the terminal can show and waits for the device attributes,
  // which end the answers, up to a second; a sixel terminal is then asked
  // how many colour registers it has. Keys typed meanwhile are kept.
  void QueryTerminal(term::GraphicsMode requested) {
    std::string buffer;
    Ask(term::QueryBytes(), buffer);
    if (term::WantsSixelLimits(requested, replies_)) {
      replies_.attributes = false;
      Ask(term::SixelLimitsQueryBytes(), buffer);
      replies_.attributes = true;  // the first answer came: the mode stands
    }
    // A reply cut off: the decoder holds its pieces as a sequence until the
    // rest comes or the query's time is up again, and drops it.
    KeepTyped(buffer);
    lastInput_ = host::MonotonicNanos();
  }

  // buffer: what came and is not yet known to be a reply or keys.
  void Ask(const std::string& query, std::string& buffer) {
    host::WriteFully(STDOUT_FILENO, query.data(), query.size());
    const std::int64_t until = host::MonotonicNanos() + kQueryTimeout;
    std::string keys;
    while (!replies_.attributes && buffer.size() < kReadChunk) {
      const std::int64_t left = until - host::MonotonicNanos();
      if (left <= 0) break;
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      const timespec timeout = host::ToTimespec(left);
      if (ppoll(&fd, 1, &timeout, nullptr) <= 0) continue;
      char bytes[512];
      const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n <= 0) break;
      buffer.append(bytes, static_cast<std::size_t>(n));
      term::TakeReplies(buffer, replies_, keys);
      KeepTyped(keys);
    }
  }

  // Keys typed during the queries go where any key goes, into a buffer of
  // the keyboard's size: what finds it full is lost, however much comes.
  void KeepTyped(std::string& bytes) {
    std::vector<Key> typed;
    decoder_.Feed(bytes.data(), bytes.size(), typed);
    bytes.clear();
    for (const Key& key : typed) {
      if (typedDuringQuery_.size() < kTypeAheadCapacity) typedDuringQuery_.push_back(key);
    }
  }

  void ReadTerminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
      pixelWidth_ = size.ws_xpixel;
      pixelHeight_ = size.ws_ypixel;
    }
  }

  // The cell's size in pixels: from the terminal's pixel size when it tells
  // it, else from its answers; 0 when unknown.
  void CellSize(int& width, int& height) const {
    width = replies_.cellWidth;
    height = replies_.cellHeight;
    if (pixelWidth_ > 0 && pixelHeight_ > 0) {
      width = pixelWidth_ / columns_;
      height = pixelHeight_ / rows_;
    } else if (width <= 0 && replies_.windowWidth > 0) {
      width = replies_.windowWidth / columns_;
      height = replies_.windowHeight / rows_;
    }
    // Whatever the terminal claims, a cell times the columns stays in range.
    width = std::clamp(width, 0, term::kMaxCellPixels);
    height = std::clamp(height, 0, term::kMaxCellPixels);
  }

  // Waits at most timeoutNanos for input, a signal or a wake-up.
  void WaitForActivity(std::int64_t timeoutNanos, bool watchInput) {
    pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = watchInput ? 2 : 1;
    const timespec timeout = host::ToTimespec(timeoutNanos);
    ppoll(fds, count, &timeout, nullptr);
  }

  void ReadInput(std::int64_t now) {
    nextInputPoll_ = now + kInputPollInterval;
    if (wakeRead_ >= 0) {
      char drain[64];
      while (read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (restore.continued != 0) {
      restore.continued = 0;
      SetUpAgain();
    }
    if (restore.resized != 0) {
      restore.resized = 0;
      ReadTerminalSize();
      redraw_ = true;
    }
    tooSmall_ = PictureTooSmall();
    // Keys go straight into the keyboard buffer, and what finds it full is
    // lost there, as on a PC: nothing queues behind it, so a flush of the
    // buffer drops everything typed ahead.
    keys_.clear();
    keys_.swap(typedDuringQuery_);
    if (!inputEnded_ && (!Throttled() || now >= nextThrottledRead_)) {
      nextThrottledRead_ = now + TickNanos();
      flooded_ = false;
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        ssize_t n;
        do {
          n = read(STDIN_FILENO, readBuffer_.data(), readBuffer_.size());
        } while (n < 0 && errno == EINTR);
        if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
          inputEnded_ = true;
          decoder_.FlushAll(keys_);
        } else if (n > 0) {
          decoder_.Feed(readBuffer_.data(), static_cast<std::size_t>(n), keys_);
          lastInput_ = now;
          flooded_ = static_cast<std::size_t>(n) == readBuffer_.size();
        }
      }
    }
    if (decoder_.Holding() && now - lastInput_ >= kEscapeTimeout) decoder_.Flush(keys_);
    if (decoder_.Holding() && now - lastInput_ >= kQueryTimeout) decoder_.FlushAll(keys_);
    for (const Key& key : keys_) {
      if (term::IsFocusReport(key)) {
        focusAway_ = key.ascii == 0;
        // No key-ups come while the focus is elsewhere.
        if (focusAway_) PushKey(kAllKeysUp);
        continue;
      }
      if (key.ascii == kSuspendKey && restore.modeChanged != 0 && key.action != KeyAction::Release) {
        std::raise(SIGTSTP);
        continue;
      }
      UpdateHold();
      switch (hold_.OnKey(key)) {
        case AwayHold::Verdict::Pass:
          if (PushKey(key)) ++keysPushed_;
          break;
        case AwayHold::Verdict::Swallow:
          break;
        case AwayHold::Verdict::End:
          endWanted_ = true;
          break;
      }
    }
    UpdateHold();
  }

  // Back from a stop: the modes the game set, its screen, its reports and
  // its keyboard as at the start, and the whole picture drawn again (the
  // shell drew over the terminal meanwhile).
  void SetUpAgain() {
    if (writer_) writer_->Finish();
    // Only what the stop took back (a SIGSTOP took nothing) is set again.
    if (wasRaw_ && restore.modeChanged == 0 && tcsetattr(STDIN_FILENO, TCSANOW, &rawMode_) == 0)
      restore.modeChanged = 1;
    if (drawing_ && restore.screenEntered == 0) {
      restore.screenEntered = 1;
      host::WriteFully(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
      if (wasFocus_) {
        restore.focusReported = 1;
        host::WriteFully(STDOUT_FILENO, kFocusOn, sizeof kFocusOn - 1);
      }
      if (wasKeyboard_) {
        restore.keyboardPushed = 1;
        const std::string push = "\x1b[>" + std::to_string(term::kKittyKeyboardFlags) + "u";
        host::WriteFully(STDOUT_FILENO, push.data(), push.size());
      }
    }
    if (drawing_) ReadTerminalSize();
    redraw_ = true;
  }

  // A hold while the player is away: the terminal has lost the focus or is
  // too small for the picture. It ends with a key once both are over; the
  // machine's time stands still meanwhile, and the status line says so.
  void UpdateHold() {
    const bool away = focusAway_ || tooSmall_;
    if (away != hold_.Away()) {
      hold_.SetAway(away);
      redraw_ = true;  // the status line, the request to enlarge the terminal
    }
    if (clock_.Held() != hold_.Held()) {
      clock_.SetHeld(hold_.Held());
      redraw_ = true;
    }
  }

  // The VGA's picture is shown and the terminal has no room for it.
  bool PictureTooSmall() const {
    if (!drawing_ || graphics_ == term::GraphicsMode::None || CurrentVideoMode() != kBiosVgaMode)
      return false;
    int cellWidth = 0, cellHeight = 0;
    CellSize(cellWidth, cellHeight);
    return !term::LayoutPicture(graphics_, kScreenWidth, kScreenHeight,
                                {columns_, rows_, cellWidth, cellHeight, replies_.sixelWidth,
                                 replies_.sixelHeight, hold_.Held()})
                .fits;
  }

  bool Throttled() const { return flooded_ || TypeAheadFull(); }

  // How long the decoder may hold its bytes since the last came: an Esc
  // only briefly, a reply's pieces as long as the query's answer may take.
  std::int64_t HoldTimeout() const { return decoder_.HoldingSequence() ? kQueryTimeout : kEscapeTimeout; }

  // The interval timer's current period: a tick of the program's clock.
  static std::int64_t TickNanos() {
    return static_cast<std::int64_t>(PitDivisor()) * host::kNanosPerSecond / kPitInputHz;
  }

  static const std::uint8_t* TextScreen() { return TextScreenMemory(); }

  bool DrawWanted() const { return drawing_ && (redraw_ || ScreenGeneration() != drawnGeneration_); }

  // Brings the writer's picture up to the screen (only the tiles drawn into)
  // or copies the text screen: the only work a picture costs the program's
  // thread.
  void Draw(std::int64_t now) {
    drawnGeneration_ = ScreenGeneration();
    nextDraw_ = now + kDrawInterval;
    snapshot_.graphics = CurrentVideoMode() == kBiosVgaMode && graphics_ != term::GraphicsMode::None;
    if (snapshot_.graphics) {
      restore.graphicsShown = 1;
    } else {
      const std::uint8_t* text = TextScreen();
      std::copy(text, text + kTextScreenBytes, snapshot_.text.begin());
      const CursorShape shape = GetCursorShape();
      const CursorPosition position = GetCursorPosition();
      snapshot_.cursor = {CursorShapeShows(shape), position.column, position.row};
    }
    snapshot_.columns = columns_;
    snapshot_.rows = rows_;
    CellSize(snapshot_.cellWidth, snapshot_.cellHeight);
    snapshot_.redraw = redraw_;
    snapshot_.statusLine = hold_.Held() && !tooSmall_;
    redraw_ = false;
    writer_->Submit(snapshot_, seen_);
  }

  host::SteadyClock clock_;
  term::InputDecoder decoder_;
  term::TerminalReplies replies_;
  term::GraphicsMode graphics_ = term::GraphicsMode::None;
  std::unique_ptr<Writer> writer_;
  Snapshot snapshot_;
  ScreenSeen seen_;  // what the writer's shared picture was last brought up to
  std::vector<int> savedSignals_;
  std::vector<struct sigaction> savedActions_;
  int wakeRead_ = -1;
  int columns_ = kTextColumns, rows_ = kTextRows;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  bool drawing_ = false;
  bool redraw_ = false;
  bool inputEnded_ = false;
  bool outputPending_ = false;
  bool busy_ = false;
  bool closeReported_ = false;  // CloseRequested has said yes
  AwayHold hold_;
  bool focusAway_ = false;  // the terminal said it lost the focus
  bool tooSmall_ = false;   // the picture does not fit the terminal
  bool endWanted_ = false;  // the break key during a hold: end as a close does
  std::uint64_t drawnGeneration_ = ~std::uint64_t{0};
  std::uint64_t keysPushed_ = 0;
  std::int64_t nextInputPoll_ = 0;
  std::int64_t nextDraw_ = 0;
  std::int64_t lastInput_ = 0;
  std::int64_t nextThrottledRead_ = 0;
  bool flooded_ = false;
  termios rawMode_{};
  bool wasRaw_ = false, wasFocus_ = false, wasKeyboard_ = false;  // what a stop puts back
  std::array<char, kReadChunk> readBuffer_{};
  std::vector<Key> keys_;
  std::vector<Key> typedDuringQuery_;
};

}  // namespace

std::unique_ptr<FrontEnd> OpenTerminalFrontEnd(term::GraphicsMode graphics, const shared::KeyMap& keys,
                                               std::string* keysNote) {
  return std::make_unique<TerminalFrontEnd>(graphics, keys, keysNote);
}

}  // namespace pc
