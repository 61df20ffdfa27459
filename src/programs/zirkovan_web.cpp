// The game in the browser page.
#include "frontends/browser/web_frontend.hpp"
#include "program/game/program.hpp"
#include "program/game/record.hpp"

int main() {
  return RunInBrowser(ZirkovanMain, kRecordFileName);
}
