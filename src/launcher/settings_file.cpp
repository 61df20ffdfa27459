#include "launcher/settings_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/bounded_file.hpp"
#include "host/folders.hpp"

namespace launcher {
namespace {

// What a line's name stands for on the command line. A flag takes yes or
// no: yes gives `yes`, no gives `no` (either may be nothing).
struct Setting {
  std::string_view name;
  bool flag;
  std::string_view yes, no;  // for a flag: the words it becomes
  bool path = false;         // a value that names a folder
};

constexpr std::array kSettings = {
    Setting{"fullscreen", true, "--fullscreen", "--window"},
    Setting{"window", true, "--window", "--fullscreen"},
    Setting{"scale", false, "", ""},
    Setting{"scaling", false, "", ""},
    Setting{"key-repeat", false, "", ""},
    Setting{"terminal", true, "--terminal", ""},
    Setting{"terminal-graphics", false, "", ""},
    Setting{"dir", false, "", "", true},
    Setting{"user-dir", true, "--user-dir", ""},
    Setting{"pause-when-inactive", true, "", "--no-pause-when-inactive"},
    Setting{"no-pause-when-inactive", true, "--no-pause-when-inactive", ""},
};

// Options that say what this one run is to do, not how the machine is set up.
constexpr std::array<std::string_view, 6> kNotSettings = {"help",   "version", "record-input",
                                                          "replay", "config",  "no-config"};

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F;
  });
}

bool NameCharacters(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// One line's words, or its problem.
std::string Line(std::string_view line, const std::filesystem::path& folder,
                 std::vector<std::string>& words) {
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  line = Trim(line);
  if (line.empty()) return {};
  if (!Printable(line)) return "a control character in the line";
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "not 'name = value'";
  const std::string_view name = Trim(line.substr(0, equals));
  const std::string_view value = Trim(line.substr(equals + 1));
  if (!NameCharacters(name)) return "not 'name = value'";
  const auto* setting =
      std::find_if(kSettings.begin(), kSettings.end(), [&](const Setting& s) { return s.name == name; });
  if (setting == kSettings.end()) {
    if (std::find(kNotSettings.begin(), kNotSettings.end(), name) != kNotSettings.end()) {
      // Appended, not added to a literal: g++ 12 sees a false overlap (-Wrestrict) there.
      std::string text = "'";
      return text.append(name).append("' is for the command line, not the settings file");
    }
    return "unknown setting '" + std::string(name) + "'";
  }
  if (value.empty()) return "no value for '" + std::string(name) + "'";
  if (setting->flag) {
    if (value != "yes" && value != "no")
      return "bad value '" + std::string(value) + "' for '" + std::string(name) + "': yes or no";
    const std::string_view word = value == "yes" ? setting->yes : setting->no;
    if (!word.empty()) words.emplace_back(word);
    return {};
  }
  std::string given(value);
  if (setting->path) given = (folder / given).lexically_normal().string();
  // The option's own rules judge the value, as on the command line.
  std::string word = "--" + std::string(name) + "=" + given;
  std::array<char*, 3> argv = {const_cast<char*>("zirkovan"), word.data(), nullptr};
  const Options alone = ParseOptions(2, argv.data());
  if (alone.action == Action::Misuse) {
    std::string problem = alone.problem;
    if (const std::size_t colon = problem.find("': "); colon != std::string::npos)
      problem = "bad value '" + std::string(value) + "' for '" + std::string(name) + problem.substr(colon);
    return problem;
  }
  words.push_back(std::move(word));
  return {};
}

}  // namespace

std::optional<std::string> DefaultSettingsFile() {
#ifdef _WIN32
  // Beside the record of --user-dir, in the roaming application data.
  const std::optional<std::string> folder = pc::host::UserDataFolder();
  if (!folder) return std::nullopt;
  return *folder + "\\zirkovan.conf";
#else
  // A relative XDG_CONFIG_HOME is to be ignored, as if it were not set.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/zirkovan/zirkovan.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/zirkovan/zirkovan.conf";
  return std::nullopt;
#endif
}

Settings ReadSettingsText(std::string_view text, const std::string& fileName) {
  Settings settings;
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::string problem = line.find('\0') != std::string_view::npos ? "a NUL byte in the line"
                                                                    : Line(line, folder, settings.words);
    if (!problem.empty()) {
      // A file with a bad line gives nothing at all.
      settings.problem = fileName;
      settings.problem.append(":").append(std::to_string(number)).append(": ").append(problem);
      settings.words.clear();
      return settings;
    }
  }
  return settings;
}

Settings ReadSettingsFile(const std::string& path, bool askedFor) {
  std::string text;
  const pc::host::FileRead read = pc::host::ReadRegularFile(path, kSettingsFileMaxBytes, text);
  switch (read) {
    case pc::host::FileRead::Read:
      return ReadSettingsText(text, path);
    case pc::host::FileRead::Missing:
      if (!askedFor) return {};
      return {{}, path + ": " + std::strerror(errno)};
    case pc::host::FileRead::Failed: {
      const int error = errno;
      // A folder on the way that this user may not enter (HOME left at
      // another user's) holds no file of theirs: no settings, as if missing.
      const std::string folder = std::filesystem::path(path).parent_path().string();
      if (!askedFor && error == EACCES && access(folder.c_str(), X_OK) != 0) return {};
      return {{}, path + ": " + std::strerror(error)};
    }
    case pc::host::FileRead::NotRegular:
    case pc::host::FileRead::TooLarge:
      break;
  }
  return {{}, path + ": " + pc::host::FileReadProblem(read, kSettingsFileMaxBytes)};
}

Options ParseOptionsOver(const std::vector<std::string>& settingsWords, int argc, char* const* argv) {
  std::vector<std::string> words = {argc > 0 ? argv[0] : "zirkovan"};
  words.insert(words.end(), settingsWords.begin(), settingsWords.end());
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> all;
  all.reserve(words.size() + 1);
  for (std::string& word : words) all.push_back(word.data());
  all.push_back(nullptr);
  return ParseOptions(static_cast<int>(words.size()), all.data());
}

Options ParseCommandLineAndSettings(int argc, char* const* argv) {
  Options given = ParseOptions(argc, argv);
  if (given.action != Action::Run || given.noConfig) return given;
  const bool askedFor = !given.config.empty();
  const std::optional<std::string> path = askedFor ? given.config : DefaultSettingsFile();
  if (!path) return given;
  const Settings settings = ReadSettingsFile(*path, askedFor);
  if (!settings.problem.empty()) {
    Options misuse;
    misuse.action = Action::Misuse;
    misuse.problem = settings.problem;
    return misuse;
  }
  if (settings.words.empty()) return given;
  return ParseOptionsOver(settings.words, argc, argv);
}

}  // namespace launcher
