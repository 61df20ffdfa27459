// The record file's rules in Windows' terms, on the Windows host itself:
// what the program may read and save, what it leaves alone, names with
// Czech letters, the bytes written exactly as given, and the bounded reader.

#include "host/host_files.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/bounded_file.hpp"
#include "host/windows/wide_names.hpp"
#include "support/case_names.hpp"
#include "support/test_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zk_test::PrintTo;

std::optional<Bytes> Read(const std::string& name) {
  return pc::SnapshotFile(pc::host::ProgramFiles(), name);
}

bool Save(const std::string& name, const Bytes& bytes) {
  return pc::host::SaveFile(name, bytes) == pc::FileSaved::Written;
}

void Put(const std::string& name, const std::string& text) {
  const HANDLE file = CreateFileW(pc::host::Widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// Whether anything stands under the name, a link included.
bool Exists(const std::string& name) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pc::host::Widen(name).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// What stands under the record's name before the program reads and saves.
struct Setting {
  const char* name;
  std::function<void(const zk_test::TempDir&, const std::string& record)> make;
  std::optional<Bytes> reads;  // what the program reads; nothing: no file of its own
  bool saves;                  // whether a save goes through
  std::string afterSave;       // what the name's own data holds after the save ("" for none)
};

class RecordUnder : public ::testing::TestWithParam<Setting> {};

TEST_P(RecordUnder, IsReadAndSavedByTheRules) {
  const Setting& setting = GetParam();
  zk_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string record = dir.File("ZIRKOVAN.REK");
  setting.make(dir, record);
  EXPECT_EQ(Read(record), setting.reads);
  EXPECT_EQ(Save(record, Bytes{0x50, 0x00}), setting.saves);
  if (!setting.afterSave.empty()) {
    EXPECT_EQ(zk_test::ReadText(record), setting.afterSave);
  }
}

const Setting kSettings[] = {
    {"Missing", [](const auto&, const std::string&) {}, std::nullopt, true, std::string("P\0", 2)},
    {"Present", [](const auto&, const std::string& r) { Put(r, std::string("\x20\x03", 2)); },
     Bytes{0x20, 0x03}, true, std::string("P\0", 2)},
    {"LongerIsCut", [](const auto&, const std::string& r) { Put(r, "abcdef"); },
     Bytes{'a', 'b', 'c', 'd', 'e', 'f'}, true, std::string("P\0", 2)},
    {"ReadOnlyAttribute",
     [](const auto&, const std::string& r) {
       Put(r, "ro");
       SetFileAttributesW(pc::host::Widen(r).c_str(), FILE_ATTRIBUTE_READONLY);
     },
     std::nullopt, false, "ro"},
    {"Folder",
     [](const auto&, const std::string& r) { CreateDirectoryW(pc::host::Widen(r).c_str(), nullptr); },
     std::nullopt, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Windows, RecordUnder, ::testing::ValuesIn(kSettings), zk_test::RowNames{});

// A reparse point is never followed, whether it leads to a file or nowhere:
// the target keeps its bytes, and no file appears where a dangling one points.
TEST(RecordBehindLink, IsNeverFollowed) {
  zk_test::TempDir dir;
  const std::string target = dir.File("target.bin");
  const std::string record = dir.File("ZIRKOVAN.REK");
  Put(target, "keep");
  const DWORD flags = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Wine 8 answers success and makes nothing: the case is then for real Windows.
  if (!CreateSymbolicLinkW(pc::host::Widen(record).c_str(), pc::host::Widen(target).c_str(), flags) ||
      !Exists(record)) {
    GTEST_SKIP() << "this system made no symbolic link (no right to, or Wine)";
  }
  EXPECT_EQ(Read(record), std::nullopt);
  EXPECT_FALSE(Save(record, Bytes{1, 2}));
  EXPECT_EQ(zk_test::ReadText(target), "keep");

  const std::string dangling = dir.File("dangling.rek");
  const std::string nowhere = dir.File("nowhere.bin");
  ASSERT_TRUE(
      CreateSymbolicLinkW(pc::host::Widen(dangling).c_str(), pc::host::Widen(nowhere).c_str(), flags));
  EXPECT_FALSE(Save(dangling, Bytes{1, 2}));
  EXPECT_FALSE(Exists(nowhere));
}

// Devices are no disk files: a name such as NUL is never a record.
TEST(RecordOnADevice, IsNoRecord) {
  EXPECT_EQ(Read("NUL"), std::nullopt);
  EXPECT_FALSE(Save("NUL", Bytes{1, 2}));
}

// Names are UTF-8 inside the program: a folder and a file with Czech
// letters are found under the same name by Windows' wide calls.
TEST(CzechNames, AreWideNamesOnDisk) {
  zk_test::TempDir dir;
  const std::string folder =
      dir.Path() + "\\\xc5\xbdlu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88";  // Žluťoučký kůň
  ASSERT_TRUE(CreateDirectoryW(pc::host::Widen(folder).c_str(), nullptr));
  const std::string record = folder + "\\rekord-\xc4\x8d\xc3\xad\x73lo.rek";  // rekord-číslo.rek
  ASSERT_TRUE(Save(record, Bytes{7, 8}));
  EXPECT_EQ(Read(record), (Bytes{7, 8}));
  const std::wstring wide = L"\\\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148\\rekord-\u010d\u00edslo.rek";
  EXPECT_NE(GetFileAttributesW((pc::host::Widen(dir.Path()) + wide).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(pc::host::Narrow(pc::host::Widen(record)), record);
}

// The bytes go to disk exactly: a '\n' is never written as "\r\n".
TEST(SavedBytes, AreWrittenExactly) {
  zk_test::TempDir dir;
  const std::string record = dir.File("ZIRKOVAN.REK");
  const Bytes bytes{'\n', '\r', '\n', 0x1A, 0};
  ASSERT_TRUE(Save(record, bytes));
  EXPECT_EQ(zk_test::ReadText(record), std::string("\n\r\n\x1a\0", 5));
  EXPECT_EQ(Read(record), bytes);
}

// The one bounded reader: only a disk file is read, and never more than
// the bound.
TEST(BoundedRead, TakesOnlyDiskFilesUpToTheBound) {
  zk_test::TempDir dir;
  const std::string file = dir.File("script.txt");
  Put(file, "0 Enter\r\n1s Esc\n");
  std::string text;
  EXPECT_EQ(pc::host::ReadRegularFile(file, 64, text), pc::host::FileRead::Read);
  EXPECT_EQ(text, "0 Enter\r\n1s Esc\n");
  EXPECT_EQ(pc::host::ReadRegularFile(file, 4, text), pc::host::FileRead::TooLarge);
  EXPECT_EQ(text, "0 En");
  EXPECT_EQ(pc::host::ReadRegularFile(dir.Path(), 64, text), pc::host::FileRead::NotRegular);
  EXPECT_EQ(pc::host::ReadRegularFile("NUL", 64, text), pc::host::FileRead::NotRegular);
  EXPECT_EQ(pc::host::ReadRegularFile(dir.File("missing"), 64, text), pc::host::FileRead::Missing);
}

}  // namespace
