// Descriptors 0, 1 and 2 open before anything else is: a pipe, socket or
// file made while one of them is closed would be given its number, and
// whatever writes to standard error (SDL, a library's warning) would write
// into it, an X connection say. Windows has no such numbering of handles:
// there it attaches the parent's console where a GUI program has none.
#pragma once

#include <string_view>

namespace pc::host {

// Opens the null device on each of the three that is closed. On Windows a
// console's output code page is UTF-8 while the program runs, so names in
// messages show as they are.
void OpenStandardDescriptors();

// Says a problem that ends the program, on standard error; on Windows, when
// the program has neither a console nor a standard error (as Explorer and
// the Start menu start it), in a message box with the title instead.
void SayProblem(std::string_view text, std::string_view title);

}  // namespace pc::host
