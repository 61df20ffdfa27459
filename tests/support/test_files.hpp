// Files for tests: a folder of one's own, and a file read whole.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace zk_test {

// A folder of its own for a test or a run of the game, removed with
// everything in it afterwards.
class TempDir {
 public:
  // In base, the system's temporary folder unless a test wants another (a
  // memory file system, where syncs cost nothing).
  explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "zirkovan-test-XXXXXX").string();
#ifdef _WIN32
    // No mkdtemp: a random name that no one has taken yet.
    std::random_device random;
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
      std::string name = pattern;
      for (std::size_t at = name.size() - 6; at < name.size(); ++at)
        name[at] = "abcdefghijklmnopqrstuvwxyz"[random() % 26];
      std::error_code error;
      if (std::filesystem::create_directory(name, error)) path_ = name;
    }
#else
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  ~TempDir() {
    if (path_.empty()) return;
    // Give write permission back wherever a test took it away, or the removal fails.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when no folder could be made.
  const std::string& Path() const {
    return path_;
  }
  std::string File(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

 private:
  std::string path_;
};

// The whole file, "" when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zk_test
