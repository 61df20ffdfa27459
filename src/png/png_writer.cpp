#include "png/png_writer.hpp"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#endif

#include <cstdio>
#include <memory>
#include <vector>

#include "host/utf8_paths.hpp"

namespace pc {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng's two structures, freed together whatever way the write ends.
class PngWriter {
 public:
  // Either creation can fail and leave its pointer null, so Ready must hold before the structures
  // are used. The destructor copes with a half-made pair.
  PngWriter() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  bool Ready() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// libpng reports errors by longjmp, so this frame holds nothing with a
// destructor and nothing that changes after the setjmp.
bool WriteRows(PngWriter& writer, std::FILE* file, int width, int height, png_bytep* rows) {
  // A libpng error in the calls below returns here a second time with a nonzero value, which
  // becomes false.
  if (setjmp(png_jmpbuf(writer.png()))) return false;
  png_init_io(writer.png(), file);
  png_set_IHDR(writer.png(), writer.info(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer.png(), writer.info());
  png_write_image(writer.png(), rows);
  png_write_end(writer.png(), nullptr);
  return true;
}

bool WritePng(std::FILE* file, const Picture& picture) {
  const auto width = static_cast<std::size_t>(picture.width),
             height = static_cast<std::size_t>(picture.height);
  std::vector<png_byte> rgb(width * height * 3);
  // The buffer is sized from width and height but filled from pixels, so pixels must not outnumber
  // width * height. Each cast keeps the low eight bits: 0x00AA5500 becomes AA, 55, 00.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<png_byte>(picture.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(picture.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(picture.pixels[i]);
  }
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = rgb.data() + y * width * 3;
  PngWriter writer;
  return writer.Ready() && WriteRows(writer, file, picture.width, picture.height, rows.data());
}

}  // namespace

bool SavePng(const std::string& path, const Picture& picture) {
#ifdef _WIN32
  // Binary, or every '\n' in the picture's bytes would gain a '\r'.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
  // By its wide name: open() would read the UTF-8 name in the ANSI code page.
  return SavePng(::_wopen(host::PathOf(path).c_str(), kFlags, _S_IREAD | _S_IWRITE), picture);
#else
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC;
  return SavePng(::open(path.c_str(), kFlags, 0644), picture);
#endif
}

bool SavePng(int fd, const Picture& picture) {
  // Also catches a failed open in the path form.
  if (fd < 0) return false;
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    return false;
  }
  if (!WritePng(file.get(), picture)) return false;
  // Released first so that FileCloser does not close it again. Buffered bytes may reach the file
  // only now, so a full disk can first show in this result.
  return std::fclose(file.release()) == 0;
}

}  // namespace pc
