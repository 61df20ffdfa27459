// The browser front end: runs a program on the page's canvas until it ends.
#pragma once

#include <functional>

#include "platform/machine.hpp"

// Returns the program's exit code; the page is told of the end as well.
int RunInBrowser(const std::function<void()>& programMain);

// A key from the page's other inputs (a gamepad), typed as the keyboard's
// keys are: held back while the tab is hidden.
void TypeFromPage(const pc::Key& key);
