// libFuzzer target: the game's command line, split into words at NUL bytes,
// as getopt_long and the options table read it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"zirkovan"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const launcher::Options options = launcher::ParseOptions(static_cast<int>(words.size()), argv.data());
  if (options.action == launcher::Action::Misuse) {
    // A misuse always says what was wrong (the word itself may hold any byte).
    if (options.problem.empty() || launcher::MisuseText(options).back() != '\n') __builtin_trap();
  } else if (options.scale < 0 || (!options.recordInput.empty() && !options.replay.empty())) {
    __builtin_trap();
  }
  return 0;
}
