/*
 * Puts ReadFile and SaveFile behind the FileStore interface, as one shared object without state.
 */
#include "host/host_files.hpp"

namespace pc::host {
namespace {

class DiskFiles final : public FileStore {
 public:
  FileFound Read(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length) override {
    return ReadFile(name, bytes, length);
  }
  FileSaved Save(const std::string& name, std::span<const std::uint8_t> bytes) override {
    return SaveFile(name, bytes);
  }
};

}  // namespace

FileStore& ProgramFiles() {
  // Built on the first call, so the reference stays valid until the program exits.
  static DiskFiles files;
  return files;
}

}  // namespace pc::host
