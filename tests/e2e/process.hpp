// End-to-end test helpers for child processes: finding installed programs,
// a child with its output collected as it comes, and a command run to its
// end. Header only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------------ tools

inline std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The names of the programs in the list that are not installed, or "".
inline std::string MissingPrograms(const std::vector<std::string>& names) {
  std::string missing;
  for (const auto& name : names) {
    if (!FindProgram(name)) missing += (missing.empty() ? "" : ", ") + name;
  }
  return missing;
}

// ---------------------------------------------------------------- process

struct ProcessOptions {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> setEnv;
  std::vector<std::string> unsetEnv;
  std::string workDir;
  bool pipeStdin = false;  // otherwise standard input is stdinPath
  std::string stdinPath = "/dev/null";
  bool closeStdin = false;  // no standard input at all
  bool captureStderr = false;
};

// A child process; standard output (and optionally standard error) is
// collected as it comes. Killed and reaped on destruction if still running.
class Process {
 public:
  explicit Process(const ProcessOptions& options) {
    int out[2], in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (options.pipeStdin && pipe2(in, O_CLOEXEC) != 0) return;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool drop = false;
      for (const auto& u : options.unsetEnv) drop |= name == u;
      for (const auto& [k, v] : options.setEnv) drop |= name == k;
      if (!drop) env.push_back(entry);
    }
    for (const auto& [k, v] : options.setEnv) env.push_back(k + "=" + v);
    // The game keeps its window's place in the state folder: each process
    // its own, unless the test names one, so no run finds another's.
    const bool stateGiven = std::any_of(options.setEnv.begin(), options.setEnv.end(),
                                        [](const auto& kv) { return kv.first == "XDG_STATE_HOME"; });
    if (!stateGiven) {
      std::string folder = (std::filesystem::temp_directory_path() / "zk-state-XXXXXX").string();
      if (mkdtemp(folder.data()) != nullptr) {
        stateFolder_ = folder;
        env.push_back("XDG_STATE_HOME=" + folder);
      }
    }
    std::vector<char*> argv, envp;
    for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      if (options.pipeStdin) {
        dup2(in[0], STDIN_FILENO);
      } else if (options.closeStdin) {
        close(STDIN_FILENO);
      } else {
        const int input = open(options.stdinPath.c_str(), O_RDONLY);
        dup2(input, STDIN_FILENO);
      }
      dup2(out[1], STDOUT_FILENO);
      if (options.captureStderr) dup2(out[1], STDERR_FILENO);
      if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    if (options.pipeStdin) {
      close(in[0]);
      in_ = in[1];
    }
  }
  ~Process() {
    if (pid_ > 0 && !exitCode_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    if (!stateFolder_.empty()) {
      std::error_code error;
      std::filesystem::remove_all(stateFolder_, error);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }

  // Everything the child has written so far.
  const std::string& Output() {
    Read(0ms);
    return output_;
  }

  bool WaitForOutput(const std::string& text, Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
      if (output_.find(text) != std::string::npos) return true;
      const auto left = until - Clock::now();
      if (left <= 0s || !Read(std::chrono::duration_cast<std::chrono::milliseconds>(left))) {
        return output_.find(text) != std::string::npos;
      }
    }
  }

  // The exit code (128 + n for a death by signal n), or nothing on timeout.
  std::optional<int> WaitExit(Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    while (!exitCode_) {
      int status = 0;
      const pid_t r = wait4(pid_, &status, WNOHANG, &usage_);
      if (r == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Clock::now() >= until) return std::nullopt;
      Read(10ms);
    }
    Read(0ms);
    return exitCode_;
  }

  void Signal(int signal) const { kill(pid_, signal); }
  // The child's resources once WaitExit has seen it end.
  long PeakKilobytes() const { return usage_.ru_maxrss; }
  double CpuSeconds() const {
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
  }

  void WriteStdin(const std::string& bytes) const {
    if (in_ >= 0) {
      [[maybe_unused]] const ssize_t n = write(in_, bytes.data(), bytes.size());
    }
  }
  void CloseStdin() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

 private:
  // Reads what is there, waiting up to timeout for the first bytes. False
  // once the output has ended.
  bool Read(std::chrono::milliseconds timeout) {
    if (out_ < 0) return false;
    pollfd fd{out_, POLLIN, 0};
    int wait = static_cast<int>(timeout.count());
    for (;;) {
      if (poll(&fd, 1, wait) <= 0) return true;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        close(out_);
        out_ = -1;
        return false;
      }
      output_.append(buffer, static_cast<std::size_t>(n));
      wait = 0;
    }
  }

  pid_t pid_ = -1;
  rusage usage_{};
  int out_ = -1;
  int in_ = -1;
  std::string output_;
  std::optional<int> exitCode_;
  std::string stateFolder_;  // made for this process, removed with it
};

struct CommandResult {
  int exitCode = -1;  // -1: did not end in time
  std::string output;
};

inline CommandResult RunCommand(std::vector<std::string> argv, const std::string& display = "",
                                Clock::duration timeout = 10s) {
  if (argv.empty()) return {};
  if (argv[0].find('/') == std::string::npos) argv[0] = FindProgram(argv[0]).value_or(argv[0]);
  ProcessOptions options;
  options.argv = std::move(argv);
  if (!display.empty()) options.setEnv.emplace_back("DISPLAY", display);
  Process p(options);
  CommandResult result;
  const auto code = p.WaitExit(timeout);
  result.exitCode = code.value_or(-1);
  result.output = p.Output();
  return result;
}

}  // namespace e2e
