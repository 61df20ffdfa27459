// Reads a message box as a player sees it: waits for a dialog window with
// the title given, prints its title and its text (UTF-8, one line each),
// then presses its OK button. Exits 1 when none showed within 60 seconds.
// Usage: message_box_reader TITLE
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                      nullptr);
  return text;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (std::wstring(kind) == L"#32770" && TextOf(window) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The message's text: the dialog's static control that is not its icon.
BOOL CALLBACK LookForText(HWND child, LPARAM data) {
  wchar_t kind[16] = {};
  GetClassNameW(child, kind, 16);
  if (std::wstring(kind) == L"Static" && GetWindowTextLengthW(child) > 0) {
    *reinterpret_cast<std::wstring*>(data) = TextOf(child);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 2) {
    std::fputs("usage: message_box_reader TITLE\n", stderr);
    return 2;
  }
  Search search{args[1]};
  for (int tries = 0; tries < 600 && search.found == nullptr; ++tries) {
    EnumWindows(Look, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  if (search.found == nullptr) {
    std::fputs("no message box\n", stderr);
    return 1;
  }
  std::wstring text;
  EnumChildWindows(search.found, LookForText, reinterpret_cast<LPARAM>(&text));
  const std::string out = "title: " + Utf8(TextOf(search.found)) + "\ntext: " + Utf8(text) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  return 0;
}
