// Reads a shortcut (.lnk) as Explorer does, through IShellLink, and prints
// what it starts: its target, arguments, working folder and icon (UTF-8,
// one "name: value" a line).
// Usage: shortcut_reader FILE.lnk
#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

void Print(const char* name, const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
  std::printf("%s: %s\n", name, text.c_str());
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 2) {
    std::fputs("usage: shortcut_reader FILE.lnk\n", stderr);
    return 2;
  }
  CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))) ||
      FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
      FAILED(file->Load(args[1], STGM_READ))) {
    std::fputs("cannot read the shortcut\n", stderr);
    return 1;
  }
  wchar_t text[MAX_PATH * 2] = {};
  int icon = 0;
  link->GetPath(text, MAX_PATH * 2, nullptr, 0);
  Print("target", text);
  link->GetArguments(text, MAX_PATH * 2);
  Print("arguments", text);
  link->GetWorkingDirectory(text, MAX_PATH * 2);
  Print("folder", text);
  link->GetIconLocation(text, MAX_PATH * 2, &icon);
  Print("icon", text);
  std::printf("icon index: %d\n", icon);
  file->Release();
  link->Release();
  CoUninitialize();
  return 0;
}
