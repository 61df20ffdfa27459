// How the settings are read: ParseCommandLineAndSettings parses the
// command line, then reads the file it names (--config) or the default one
// (settings_file.hpp says where) unless --no-config, with the host's
// bounded reader (a regular file, at most kSettingsFileMaxBytes). Each
// "name = value" line becomes the option's words (a flag takes yes or no),
// each value judged alone by the option's own rules, and the file's words
// are parsed before the command line's, so the command line wins.
#include "launcher/settings_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/bounded_file.hpp"
#include "host/folders.hpp"
#include "host/utf8_paths.hpp"

namespace launcher {
namespace {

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
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// A line's value, without its comment.
std::string_view ValueOf(std::string_view line) {
  line = line.substr(0, line.find('#'));
  return Trim(line.substr(line.find('=') + 1));
}

// One line's setting (nothing for a blank or comment line), or its problem.
std::optional<SettingLine> Line(std::string_view line, std::string_view folder) {
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  line = Trim(line);
  if (line.empty()) return std::nullopt;
  if (!Printable(line)) return SettingLine{{}, {}, "a control character in the line"};
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return SettingLine{{}, {}, "not 'name = value'"};
  const std::string_view name = Trim(line.substr(0, equals));
  if (!NameCharacters(name)) return SettingLine{{}, {}, "not 'name = value'"};
  return SettingAsOption(name, Trim(line.substr(equals + 1)), folder);
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 after its byte-order mark as UTF-8; a lone surrogate becomes
// U+FFFD, which no setting takes, so its line is refused by what it says.
// False for an odd number of bytes.
bool Utf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const std::uint32_t a = static_cast<unsigned char>(bytes[i]);
    const std::uint32_t b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8U) | b : (b << 8U) | a;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 2 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10U) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return true;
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
  // Windows' editors and PowerShell write a byte-order mark, and UTF-16.
  std::string decoded;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  } else if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    if (!Utf16AsUtf8(text.substr(2), text[0] == '\xFE', decoded)) {
      return {{}, fileName + ": UTF-16 with an odd number of bytes"};
    }
    text = decoded;
  }
  Settings settings;
  const std::string folder = pc::host::Utf8Of(pc::host::PathOf(fileName).parent_path());
  std::map<std::string, std::pair<std::size_t, std::string>, std::less<>> given;  // setting: line, name
  std::map<pc::shared::HostKey, std::pair<std::size_t, std::string>> keyLines;    // key: line, setting
  auto refuse = [&](std::size_t number, std::string_view problem) {
    // A file with a bad line gives nothing at all.
    settings.problem = fileName;
    settings.problem.append(":").append(std::to_string(number)).append(": ").append(problem);
    settings.words.clear();
    return settings;
  };
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.find('\0') != std::string_view::npos) return refuse(number, "a NUL byte in the line");
    std::optional<SettingLine> setting = Line(line, folder);
    if (!setting) continue;
    if (!setting->problem.empty()) return refuse(number, setting->problem);
    const std::string name(Trim(line.substr(0, line.find('='))));
    if (const auto before = given.find(setting->sets); before != given.end()) {
      const auto& [firstLine, firstName] = before->second;
      const std::string lines = std::to_string(firstLine) + " and " + std::to_string(number);
      return refuse(number, firstName == name
                                ? pc::shared::QuotedKey(name) + " is given twice, on lines " + lines
                                : pc::shared::QuotedKey(firstName) + " and " + pc::shared::QuotedKey(name) +
                                      " set the same, on lines " + lines);
    }
    given.emplace(setting->sets, std::pair{number, name});
    if (setting->sets.starts_with("keys-")) {
      // A key goes to one game key only.
      for (pc::shared::HostKey key : pc::shared::ParseKeyList(ValueOf(line)).keys) {
        const auto [at, isNew] = keyLines.try_emplace(key, number, setting->sets);
        if (!isNew) {
          return refuse(number, pc::shared::QuotedKey(pc::shared::NameOfKey(key)) + " is given to " +
                                    setting->sets + " here and to " + at->second.second + " on line " +
                                    std::to_string(at->second.first));
        }
      }
    }
    settings.words.push_back(
        {std::move(setting->word), std::move(setting->sets), fileName + ":" + std::to_string(number)});
  }
  return settings;
}

Settings ReadSettingsFile(const std::string& path, bool askedFor) {
  std::string text;
  const pc::host::FileRead read =
      pc::host::ReadRegularFile(pc::host::PathOf(path), kSettingsFileMaxBytes, text);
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
#ifndef _WIN32
      // (Windows lets every user pass through folders, so there it is the file's own refusal.)
      const std::string folder = pc::host::Utf8Of(pc::host::PathOf(path).parent_path());
      if (!askedFor && error == EACCES && access(folder.c_str(), X_OK) != 0) return {};
#endif
      return {{}, path + ": " + std::strerror(error)};
    }
    case pc::host::FileRead::NotRegular:
    case pc::host::FileRead::TooLarge:
      break;
  }
  return {{}, path + ": " + pc::host::FileReadProblem(read, kSettingsFileMaxBytes)};
}

Options ParseOptionsOver(const Settings& settings, int argc, char* const* argv) {
  return ParseWordsThenCommandLine(settings.words, argc, argv);
}

Options ParseCommandLineAndSettings(int argc, char* const* argv) {
  Options given = ParseOptions(argc, argv);
  if ((given.action != Action::Run && given.action != Action::PrintSettings) || given.noConfig) return given;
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
  return ParseOptionsOver(settings, argc, argv);
}

}  // namespace launcher
