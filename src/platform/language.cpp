// The set-up's language, and the one the program is told at start.
#include "platform/language.hpp"

#include "platform/platform.hpp"
#include "platform/run_input.hpp"

namespace pc {
namespace {

Language setUp = Language::Czech;

}  // namespace

void SetLanguage(Language language) {
  setUp = language;
}

Language GetLanguage() {
  return setUp;
}

Language ProgramLanguage() {
  return run_input::RunLanguage();
}

}  // namespace pc
