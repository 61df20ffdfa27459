// The browser front end: runs a program on the page's canvas until it ends.
#pragma once

#include <functional>
#include <string>

#include "frontends/shared/host_keys.hpp"
#include "platform/file_store.hpp"
#include "platform/machine.hpp"

namespace pc::web {
// The program's files in the page's storage (web_files.cpp).
FileStore& PageFileStore();
}  // namespace pc::web

// Returns the program's exit code; the page is told of the end as well. The
// page may ask for the run to be recorded or replayed (web_recording.js);
// recordFile is the one file such a run depends on.
int RunInBrowser(const std::function<void()>& programMain, const std::string& recordFile);

// A key from the page's other inputs (a gamepad), typed as the keyboard's
// keys are: held back while the tab is hidden.
void TypeFromPage(const pc::Key& key);

// The player's keys the page asks for (?keys-up=w and the others).
const pc::shared::KeyMap& PageKeys();
