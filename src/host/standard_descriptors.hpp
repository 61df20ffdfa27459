// Descriptors 0, 1 and 2 open before anything else is: a pipe, socket or
// file made while one of them is closed would be given its number, and
// whatever writes to standard error (SDL, a library's warning) would write
// into it, an X connection say. Windows has no such numbering of handles:
// there it attaches the parent's console where a GUI program has none.
#pragma once

namespace pc::host {

// Opens the null device on each of the three that is closed.
void OpenStandardDescriptors();

}  // namespace pc::host
