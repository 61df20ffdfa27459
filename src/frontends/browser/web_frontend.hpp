// The browser front end: runs a program on the page's canvas until it ends.
#pragma once

#include <functional>

// Returns the program's exit code; the page is told of the end as well.
int RunInBrowser(const std::function<void()>& programMain);
