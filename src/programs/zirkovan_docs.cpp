// What the manual's lists are made of, for scripts/settings_docs.sh: the
// game's OPTIONS section from the options table. Not installed.
#include <cstdio>

#include "launcher/options.hpp"

int main() {
  std::fputs(launcher::ManualOptions().c_str(), stdout);
  return 0;
}
