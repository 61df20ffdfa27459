// libFuzzer target: the settings file's contents, as the launcher reads them
// before the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/settings_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const launcher::Settings settings = launcher::ReadSettingsText(text, "/f.conf");
  if (!settings.problem.empty()) {
    // A refusal names the file and a line of it, and gives no words.
    if (settings.problem.rfind("/f.conf:", 0) != 0 || !settings.words.empty()) __builtin_trap();
    return 0;
  }
  // Every line was judged by the options' own rules: together they are no misuse.
  char name[] = "zirkovan";
  char* argv[] = {name, nullptr};
  const launcher::Options options = launcher::ParseOptionsOver(settings, 1, argv);
  if (options.action != launcher::Action::Run || options.scale < 0) __builtin_trap();
  return 0;
}
