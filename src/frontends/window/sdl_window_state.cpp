/*
 * Keeps a window's place and fullscreen choice between runs as three short lines of text in the
 * user's state folder. What WindowStateText writes, ParseWindowState must accept, so the two
 * change together. A file that is missing, too long or in the least malformed counts as no state
 * at all. OnAScreen and FittingScale touch no file: they test a place or a scale against the
 * screens handed to them.
 */
#include "frontends/window/sdl_window_state.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/bounded_file.hpp"
#include "host/folders.hpp"
#include "host/utf8_paths.hpp"
#include "platform/platform.hpp"

namespace pc::sdl {
namespace {

constexpr std::string_view kFirstLine = "zirkovan-window 1";
constexpr int kMaxCoordinate = 1 << 20;
constexpr int kMaxSize = 1 << 15;
// The longest text written within the limits above is 69 bytes (18 + 36 + 15), so a longer format
// has room to grow before loading refuses it.
constexpr std::size_t kMaxBytes = 256;
// The part of a window that must be on a screen: enough of its top to
// take hold of it there.
constexpr int kGrip = 64;

// The words of a line after its name, as numbers; false when any is not one.
bool Numbers(std::string_view words, int* out, int count) {
  // Exactly one space stands before each number, since from_chars skips none itself; a number too
  // big for int fails too. With a count of 4, " 10 20 640 400" passes, while a fifth number is
  // left over and fails at the end.
  for (int i = 0; i < count; ++i) {
    if (words.empty() || words.front() != ' ') return false;
    words.remove_prefix(1);
    const auto [end, error] = std::from_chars(words.data(), words.data() + words.size(), out[i]);
    if (error != std::errc{}) return false;
    words.remove_prefix(static_cast<std::size_t>(end - words.data()));
  }
  return words.empty();
}

}  // namespace

std::optional<WindowState> ParseWindowState(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut off
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 3 || lines[0] != kFirstLine) return std::nullopt;
  WindowState state;
  int place[4];
  constexpr std::string_view kPlace = "place", kFullscreen = "fullscreen ";
  if (!lines[1].starts_with(kPlace) || !Numbers(lines[1].substr(kPlace.size()), place, 4))
    return std::nullopt;
  if (std::abs(place[0]) > kMaxCoordinate || std::abs(place[1]) > kMaxCoordinate) return std::nullopt;
  if (place[2] < 1 || place[3] < 1 || place[2] > kMaxSize || place[3] > kMaxSize) return std::nullopt;
  state.place = {place[0], place[1], place[2], place[3]};
  if (!lines[2].starts_with(kFullscreen)) return std::nullopt;
  const std::string_view yes = lines[2].substr(kFullscreen.size());
  if (yes != "yes" && yes != "no") return std::nullopt;
  state.fullscreen = yes == "yes";
  return state;
}

std::string WindowStateText(const WindowState& s) {
  return std::string(kFirstLine) + "\nplace " + std::to_string(s.place.x) + " " + std::to_string(s.place.y) +
         " " + std::to_string(s.place.width) + " " + std::to_string(s.place.height) + "\nfullscreen " +
         (s.fullscreen ? "yes" : "no") + "\n";
}

// One screen must meet every condition by itself; with no screens the answer is false. On a 1920
// wide screen at 0, a 640 wide window at x 1800 passes (1800 + 64 = 1864) though it runs off the
// right edge, and at 1900 it fails (1964).
bool OnAScreen(const Rect& place, const std::vector<Rect>& screens) {
  return std::any_of(screens.begin(), screens.end(), [&](const Rect& s) {
    const int gripRight = place.x + std::min(kGrip, place.width);
    const int gripBottom = place.y + std::min(kGrip, place.height);
    return place.x >= s.x && place.y >= s.y && gripRight <= s.x + s.width && gripBottom <= s.y + s.height &&
           place.width <= s.width && place.height <= s.height;
  });
}

// Steps down from the asked scale until the picture fits both ways, but stops at 1 even if that is
// still too big.
int FittingScale(const Rect& usable, int asked) {
  int scale = asked;
  while (scale > 1 && (kScreenWidth * scale > usable.width || kScreenHeight * scale > usable.height)) --scale;
  return scale;
}

std::optional<std::string> WindowStateFile() {
  const std::optional<std::string> folder = host::UserStateFolder();
  if (!folder) return std::nullopt;
#ifdef _WIN32
  return *folder + "\\window";
#else
  return *folder + "/window";
#endif
}

std::optional<WindowState> LoadWindowState() {
  const std::optional<std::string> file = WindowStateFile();
  if (!file) return std::nullopt;
  std::string text;
  if (host::ReadRegularFile(host::PathOf(*file), kMaxBytes, text) != host::FileRead::Read)
    return std::nullopt;
  return ParseWindowState(text);
}

void SaveWindowState(const WindowState& state) {
  const std::optional<std::string> file = WindowStateFile();
  if (!file || host::MakeWritableFolder(*host::UserStateFolder())) return;
  // Beside it first, so a run cut off leaves the old state or the new one.
  const std::filesystem::path path = host::PathOf(*file);
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    // The block closes the stream before the rename, which Windows may refuse for an open file; a
    // failed write returns first, so the old state stays.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << WindowStateText(state);
    if (!out.flush()) return;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
}

void ForgetWindowState() {
  if (const std::optional<std::string> file = WindowStateFile()) {
    std::error_code error;
    std::filesystem::remove(host::PathOf(*file), error);
  }
}

}  // namespace pc::sdl
