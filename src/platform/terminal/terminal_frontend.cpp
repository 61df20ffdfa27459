// The terminal: no graphics display; the text screen drawn with ANSI
// colours when standard output is a terminal, keys read raw from standard
// input, and the terminal put back as it was on every way out.
#include "platform/terminal/terminal_frontend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_clock.hpp"
#include "platform/terminal/terminal_input.hpp"
#include "platform/terminal/terminal_screen.hpp"
#include "platform/text_cursor.hpp"

namespace pc {
namespace {

constexpr std::int64_t kMillis = 1'000'000;
constexpr std::int64_t kInputPollInterval = 2 * kMillis;
// Drawing more often than this only floods a slow terminal.
constexpr std::int64_t kDrawInterval = 1000 * kMillis / 30;
// An Esc with nothing after it for this long was the Esc key itself.
constexpr std::int64_t kEscapeTimeout = 30 * kMillis;

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// What the signal handlers and the exit handler need to put the terminal
// back; only async-signal-safe calls touch it there.
struct TerminalRestore {
  termios savedMode{};
  volatile sig_atomic_t modeChanged = 0;
  volatile sig_atomic_t screenEntered = 0;
  volatile sig_atomic_t breakSignals = 0;
  volatile sig_atomic_t resized = 0;
  int wakeWrite = -1;
};
TerminalRestore restore;

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void RestoreTerminal() {
  if (restore.screenEntered != 0) {
    restore.screenEntered = 0;
    WriteAll(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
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

void OnResize(int) {
  restore.resized = 1;
  Wake();
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd() {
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

    if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &restore.savedMode) == 0) {
      // Keys one by one, without echo; Ctrl+C is a key (the program's break
      // key), not the terminal's interrupt. Output processing stays as it is.
      termios raw = restore.savedMode;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
      raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) restore.modeChanged = 1;
    }
    drawing_ = isatty(STDOUT_FILENO) == 1;
    if (drawing_) {
      ReadTerminalSize();
      restore.screenEntered = 1;
      WriteAll(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
    }
  }

  ~TerminalFrontEnd() override {
    std::fflush(stdout);
    if (drawing_ && restore.screenEntered != 0) {
      // The last picture stays readable after the program: the text screen
      // as lines on the terminal's own screen.
      const std::string transcript = term::ScreenPainter::Transcript(TextScreen());
      RestoreTerminal();
      WriteAll(STDOUT_FILENO, transcript.data(), transcript.size());
    }
    RestoreTerminal();
    for (std::size_t i = 0; i < savedActions_.size(); ++i)
      sigaction(savedSignals_[i], &savedActions_[i], nullptr);
    if (restore.wakeWrite >= 0) close(restore.wakeWrite);
    restore.wakeWrite = -1;
    if (wakeRead_ >= 0) close(wakeRead_);
  }
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  bool HasGraphicsDisplay() const override { return false; }
  std::int64_t NowClocks() override { return clock_.NowClocks(); }
  TimeOfDay StartTimeOfDay() override { return host::LocalTimeOfDay(); }
  bool StandardInputEnded() const override { return inputEnded_; }
  bool CloseRequested() const override { return restore.breakSignals != 0; }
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
    if (now >= nextDraw_ && DrawWanted()) Draw(now);
    busy_ = false;
  }

  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override {
    busy_ = true;
    if (outputPending_) {
      std::fflush(stdout);
      outputPending_ = false;
    }
    const std::int64_t deadline = clock_.DeadlineNanos(deadlineClocks);
    const std::uint64_t keysBefore = keysPushed_;
    for (;;) {
      std::int64_t now = host::MonotonicNanos();
      ReadInput(now);
      if (CloseRequested() || (wakeOnInput && (keysPushed_ != keysBefore || inputEnded_))) break;
      if (now >= nextDraw_ && DrawWanted()) {
        Draw(now);
        now = host::MonotonicNanos();
      }
      if (now >= deadline) break;
      std::int64_t wake = deadline;
      if (DrawWanted()) wake = std::min(wake, nextDraw_);
      if (decoder_.Holding()) wake = std::min(wake, lastInput_ + kEscapeTimeout);
      WaitForActivity(std::max<std::int64_t>(wake - now, 0));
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
    for (int s : kStopSignals) install(s, OnStopSignal, SA_RESTART);
    for (int s : kCrashSignals) install(s, OnCrashSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER));
    install(SIGWINCH, OnResize, SA_RESTART);
  }

  void ReadTerminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
    }
  }

  // Waits at most timeoutNanos for input, a signal or a wake-up.
  void WaitForActivity(std::int64_t timeoutNanos) {
    pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = inputEnded_ ? 1 : 2;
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
    if (restore.resized != 0) {
      restore.resized = 0;
      ReadTerminalSize();
      painter_.Invalidate();
      if (drawing_) WriteAll(STDOUT_FILENO, "\x1b[0m\x1b[2J", 8);
      forceDraw_ = true;
    }
    std::vector<Key> keys;
    while (!inputEnded_) {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        inputEnded_ = true;
        decoder_.Flush(keys);
        break;
      }
      decoder_.Feed(buffer, static_cast<std::size_t>(n), keys);
      lastInput_ = now;
    }
    if (decoder_.Holding() && now - lastInput_ >= kEscapeTimeout) decoder_.Flush(keys);
    for (const Key& key : keys) {
      PushKey(key);
      ++keysPushed_;
    }
  }

  static const std::uint8_t* TextScreen() { return TextScreenMemory(); }

  bool DrawWanted() const { return drawing_ && (forceDraw_ || ScreenGeneration() != drawnGeneration_); }

  void Draw(std::int64_t now) {
    drawnGeneration_ = ScreenGeneration();
    forceDraw_ = false;
    nextDraw_ = now + kDrawInterval;
    const CursorShape shape = GetCursorShape();
    const CursorPosition position = GetCursorPosition();
    const term::TerminalCursor cursor{CursorShapeShows(shape), position.column, position.row};
    const std::string bytes = painter_.Update(TextScreen(), cursor, columns_, rows_);
    WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
  }

  host::SteadyClock clock_;
  term::InputDecoder decoder_;
  term::ScreenPainter painter_;
  std::vector<int> savedSignals_;
  std::vector<struct sigaction> savedActions_;
  int wakeRead_ = -1;
  int columns_ = kTextColumns, rows_ = kTextRows;
  bool drawing_ = false;
  bool forceDraw_ = true;
  bool inputEnded_ = false;
  bool outputPending_ = false;
  bool busy_ = false;
  std::uint64_t drawnGeneration_ = ~std::uint64_t{0};
  std::uint64_t keysPushed_ = 0;
  std::int64_t nextInputPoll_ = 0;
  std::int64_t nextDraw_ = 0;
  std::int64_t lastInput_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> OpenTerminalFrontEnd() {
  return std::make_unique<TerminalFrontEnd>();
}

}  // namespace pc
