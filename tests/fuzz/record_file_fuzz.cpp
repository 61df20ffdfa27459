// libFuzzer target: the record file's contents, whatever they are, as the
// game reads and saves its best score and as a recorded run snapshots and
// looks at the file. The score read is the first two bytes (low first) or
// 0; a better score saved reads back and is then the whole file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "host/host_files.hpp"
#include "platform/platform.hpp"
#include "program/game/record.hpp"

namespace {

void WriteRecordFile(const std::uint8_t* data, std::size_t size) {
  unlink(kRecordFileName);
  const int fd = open(kRecordFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = write(fd, data, size);
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/zk-fuzz-record-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::perror("zk-fuzz");
  pc::UseFileStore(&pc::host::ProgramFiles());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2 * pc::kSmallFileBytes) return -1;
  WriteRecordFile(data, size);
  const std::uint16_t expected = size >= 2 ? static_cast<std::uint16_t>(data[0] | (data[1] << 8)) : 0;

  const auto snapshot = pc::SnapshotFile(pc::host::ProgramFiles(), kRecordFileName);
  if (!snapshot) __builtin_trap();  // the player's own regular file
  const std::size_t kept = size < pc::kSmallFileBytes ? size : pc::kSmallFileBytes;
  if (snapshot->size() != kept || !std::equal(snapshot->begin(), snapshot->end(), data)) __builtin_trap();

  pc::HeadlessMachine machine;
  bool ok = true;
  machine.Run([&] {
    BindRecordFile();
    LoadRecord();
    ok &= BestScore == expected;
    if (BestScore < 0xFFFF) {
      SaveRecord(static_cast<std::uint16_t>(BestScore + 1));
      LoadRecord();
      ok &= BestScore == expected + 1;
    }
  });
  if (!ok) __builtin_trap();

  // A better score saved is the whole file now: two bytes, low first.
  if (expected < 0xFFFF) {
    const auto saved = pc::SnapshotFile(pc::host::ProgramFiles(), kRecordFileName);
    const auto score = static_cast<std::uint16_t>(expected + 1);
    if (!saved || *saved != std::vector<std::uint8_t>{static_cast<std::uint8_t>(score & 0xFF),
                                                      static_cast<std::uint8_t>(score >> 8)})
      __builtin_trap();
  }
  return 0;
}
