// The per-user folder on Windows: %APPDATA%\Zirkovan, made on first use,
// also under a profile whose name has Czech letters; and folders entered.
#include "host/folders.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_files.hpp"
#include "host/windows/wide_names.hpp"
#include "support/test_files.hpp"

namespace {

// Both the APPDATA variable and the current folder belong to the whole process, so each test's
// changes are undone before the next one runs.
class AppData : public ::testing::Test {
 protected:
  void SetUp() override {
    const wchar_t* saved = _wgetenv(L"APPDATA");
    saved_ = saved != nullptr ? saved : L"";
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    current_ = folder;
  }
  void TearDown() override {
    // An empty value removes the variable from the environment, so an APPDATA that was unset at
    // the start ends up unset again.
    _wputenv_s(L"APPDATA", saved_.c_str());
    SetCurrentDirectoryW(current_.c_str());
  }
  std::wstring saved_, current_;
};

TEST_F(AppData, UserFolderIsMadeInsideIt) {
  zk_test::TempDir dir;
  // Only the temporary folder exists so far: the profile, AppData and Zirkovan levels must all be
  // made before EnterFolder can succeed.
  const std::string appData = dir.Path() + "\\Ji\xc5\x99\xc3\xad\\AppData";  // Jiří
  _wputenv_s(L"APPDATA", pc::host::Widen(appData).c_str());
  const auto folder = pc::host::UserDataFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, appData + "\\Zirkovan");
  EXPECT_EQ(pc::host::MakeWritableFolder(*folder), std::nullopt);
  EXPECT_EQ(pc::host::EnterFolder(*folder), std::nullopt);
  wchar_t now[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, now);
  // Asking Windows itself shows that the process really moved, and that the name survives the way
  // to wide characters and back.
  EXPECT_EQ(pc::host::Narrow(now), *folder);
  // Made once, it is used as it is.
  EXPECT_EQ(pc::host::MakeWritableFolder(*folder), std::nullopt);
}

TEST_F(AppData, UnsetIsSaid) {
  _wputenv_s(L"APPDATA", L"");
  std::string why;
  EXPECT_EQ(pc::host::UserDataFolder(&why), std::nullopt);
  EXPECT_EQ(why, "APPDATA is not set");
}

TEST_F(AppData, FoldersThatCannotBeUsedAreErrors) {
  zk_test::TempDir dir;
  const std::string file = dir.File("file");
  ASSERT_EQ(pc::host::SaveFile(file, std::vector<std::uint8_t>{1}), pc::FileSaved::Written);
  for (const std::string& path : {dir.File("missing"), file}) {
    const auto error = pc::host::EnterFolder(path);
    ASSERT_TRUE(error.has_value()) << path;
    // Searching backwards from position 0 can match only at the start, so the reason after the
    // colon is left open.
    EXPECT_EQ(error->rfind("zirkovan: cannot use the folder '" + path + "': ", 0), 0u) << *error;
  }
  // A plain file cannot hold a folder, so making one below it must fail.
  EXPECT_TRUE(pc::host::MakeWritableFolder(file + "\\below").has_value());
}

}  // namespace
