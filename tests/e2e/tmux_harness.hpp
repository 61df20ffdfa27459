// A program in a real pseudo-terminal: a private tmux server runs one shell
// command in a session of a given size; the test reads the screen as the
// terminal shows it and types keys. The server is killed on destruction.
#pragma once

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "support/test_files.hpp"

namespace e2e {

// Quotes a word for sh.
inline std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class TmuxSession {
 public:
  static std::string MissingTools() { return MissingPrograms({"tmux"}); }

  // Runs command (a shell command line) in a width x height terminal. After
  // it ends the shell writes its exit code and `stty -a` into files and
  // waits, so the test can look at the terminal afterwards.
  TmuxSession(const std::string& command, const std::string& workDir, int width = 100, int height = 30)
      : socket_("zk-e2e-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++)),
        exitFile_(workDir + "/exit-code"),
        sttyFile_(workDir + "/stty") {
    const std::string script = "cd " + ShellQuote(workDir) + "; " + command + "; echo $? > " +
                               ShellQuote(exitFile_) + ".tmp; stty -a > " + ShellQuote(sttyFile_) + "; mv " +
                               ShellQuote(exitFile_) + ".tmp " + ShellQuote(exitFile_) + "; exec sleep 600";
    started_ = Tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), "-s",
                     "main", script})
                   .exitCode == 0;
  }
  ~TmuxSession() { Tmux({"kill-server"}); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }

  // The terminal's screen as text, one line per row.
  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "main"}).output; }
  // The same with the terminal's colour sequences (SGR) before the text they colour.
  std::string ColouredScreen() { return Tmux({"capture-pane", "-p", "-e", "-t", "main"}).output; }

  bool WaitForScreenText(const std::string& text, Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    do {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return false;
  }

  // Keys by tmux's names ("x", "Enter", "C-c").
  bool SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Tmux(args).exitCode == 0;
  }

  // The command's exit code once it has ended.
  std::optional<int> WaitExit(Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    do {
      if (access(exitFile_.c_str(), R_OK) == 0) return std::stoi(zk_test::ReadText(exitFile_));
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return std::nullopt;
  }

  // `stty -a` of the terminal after the command ended.
  std::string TerminalModeAfter() { return zk_test::ReadText(sttyFile_); }

  // The process id of the command, found among the pane's children.
  std::optional<pid_t> CommandPid(const std::string& name) {
    const std::string pane = Tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"}).output;
    if (pane.empty()) return std::nullopt;
    const CommandResult r = RunCommand({"pgrep", "-P", std::to_string(std::stoi(pane)), "-f", name});
    if (r.exitCode != 0 || r.output.empty()) return std::nullopt;
    return static_cast<pid_t>(std::stoi(r.output));
  }

 private:
  static std::atomic<int>& Counter() {
    static std::atomic<int> counter{0};
    return counter;
  }
  CommandResult Tmux(std::vector<std::string> args) {
    std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
  }

  std::string socket_;
  std::string exitFile_;
  std::string sttyFile_;
  bool started_ = false;
};

}  // namespace e2e
