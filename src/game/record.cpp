// The best score, kept in a 2-byte file (low byte first) in the current
// directory, and the two screens that show it.
//
// The file is opened afresh for every access. Errors are never shown: a file
// that cannot be read counts as record 0, and a save that fails leaves the
// file as it was.
#include "game/record.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "graphics/drawing.hpp"
#include "graphics/palette.hpp"
#include "graphics/text_helpers.hpp"
#include "timing/keyboard.hpp"

std::string RecordFile;
std::uint16_t BestScore = 0;

namespace {

constexpr std::size_t kRecordBytes = 2;

// Reads up to `count` bytes, riding over interrupted calls; the number read.
std::size_t ReadFully(int fd, std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return done;
}

bool WriteFully(int fd, const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The permissions a freshly created record file gets, as an ordinary create would give it.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void BindRecordFile() {
  RecordFile = kRecordFileName;
}

void LoadRecord() {
  // Opened for reading and writing, as the save needs it: a record that may
  // not be written counts as 0, so every score beats it and nothing is lost.
  const int fd = ::open(RecordFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    BestScore = 0;
    return;
  }
  std::array<std::uint8_t, kRecordBytes> bytes{};
  if (ReadFully(fd, bytes.data(), bytes.size()) == kRecordBytes) {
    BestScore = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  } else {
    BestScore = 0;
  }
  ::close(fd);
}

void SaveRecord(std::uint16_t score) {
  // A record file that exists but may not be written stays exactly as it is;
  // replacing it through the directory would go behind its protection.
  struct stat existing {};
  const bool exists = ::stat(RecordFile.c_str(), &existing) == 0;
  if (exists) {
    const int probe = ::open(RecordFile.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return;
    ::close(probe);
  } else if (errno != ENOENT) {
    return;
  }

  // The new record goes into a file of its own beside the old one, which is
  // replaced in one step only once the new bytes are on the disk: a full disk,
  // a killed process or a closed window leaves the old record or the new one,
  // never a cut file.
  std::string temporary = RecordFile + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return;
  temporary.assign(name.data());

  const std::array<std::uint8_t, kRecordBytes> bytes = {static_cast<std::uint8_t>(score & 0xFF),
                                                        static_cast<std::uint8_t>(score >> 8)};
  bool written = WriteFully(fd, bytes.data(), bytes.size());
  if (written) {
    if (exists) {
      ::fchmod(fd, existing.st_mode & 07777);
      if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        // Only possible for a privileged player; the file keeps its owner.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
      }
    } else {
      ::fchmod(fd, NewFileMode());
    }
    written = ::fsync(fd) == 0;
  }
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temporary.c_str(), RecordFile.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }

  // Makes the rename itself durable; a failure here changes nothing.
  const int dir = ::open(DirectoryOf(RecordFile).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void ShowRecordScreen() {
  // Drawn over the title screen, which stays visible around the box.
  SetFillStyle(1, 14);
  Bar(155, 100, 465, 300);
  SetFillStyle(1, 6);
  Bar(165, 110, 455, 290);
  LoadRecord();
  SetTextStyle(0, 0, 6);
  ShadowText(245, 150, 14, 15, -2, NumberText(BestScore));
  SetTextStyle(0, 0, 2);
  ShadowText(175, 240, 3, 11, -1, "Je na tobe, abys");
  ShadowText(169, 262, 3, 11, -1, "s tim neco udelal!");
  FlushKeys();
  WaitKey();
  FlushKeys();
  FadeTo(PaletteTable, 0, 3);
}

void ShowNewRecord(std::uint16_t score) {
  // Over the garden and any death message; the game's end waits for a key after it.
  SetFillStyle(1, 14);
  Bar(200, 100, 420, 300);
  SetFillStyle(1, 6);
  Bar(210, 110, 410, 290);
  ShadowText(255, 130, 14, 15, -1, "Rekord!");
  SetTextStyle(0, 0, 6);
  ShadowText(250, 210, 14, 15, -2, NumberText(score));
}
