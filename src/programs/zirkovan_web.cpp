// The game in the browser page.
#include "frontends/browser/web_frontend.hpp"
#include "game/program.hpp"
#include "game/record.hpp"

int main() {
  return RunInBrowser(ZirkovanMain, kRecordFileName);
}
