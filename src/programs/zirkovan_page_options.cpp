// Writes the page's part of the options table (zirkovan_options.js, before
// web_glue.js in the page): the words ?key-repeat=, ?scaling= and
// ?language= take, in the order of their values, so the page never keeps a
// copy of its own. Run by the browser build under Node.js.
#include <cstdio>
#include <string>
#include <string_view>

#include "launcher/option_words.hpp"
#include "platform/language.hpp"

namespace {

template <typename Words>
std::string List(const Words& words) {
  std::string list = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The page turns a word into its value's number by its place in the list.
    if (static_cast<std::size_t>(words[i].second) != i) return {};
    list += (i > 0 ? ", \"" : "\"") + std::string(words[i].first) + "\"";
  }
  return list + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zk-page-options OUTPUT\n", stderr);
    return 2;
  }
  const std::string keyRepeat = List(launcher::kKeyRepeatWords);
  const std::string scaling = List(launcher::kScalingWords);
  const std::string language = List(pc::kLanguageNames);
  if (keyRepeat.empty() || scaling.empty() || language.empty()) {
    std::fputs("zk-page-options: a word list is not in the order of its values\n", stderr);
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Made when the page was built, from the game's options table\n"
               "// (src/launcher/option_words.hpp): the words of the page's settings.\n"
               "var kZkOptionWords = {\n"
               "  'key-repeat': %s,\n"
               "  'scaling': %s,\n"
               "  'language': %s,\n"
               "};\n",
               keyRepeat.c_str(), scaling.c_str(), language.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
