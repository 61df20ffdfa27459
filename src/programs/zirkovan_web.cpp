// The game in the browser page.
#include "frontends/browser/web_frontend.hpp"
#include "game/program.hpp"

int main() {
  return RunInBrowser(ZirkovanMain);
}
