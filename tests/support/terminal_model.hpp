// A small model of a terminal for the tests: it understands exactly the
// escapes the terminal front end writes (cursor moves, clearing, SGR colours,
// upper half blocks, sixel images, kitty image transmission, frame edits
// and deletion) and turns them back into what the screen would show.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// Turns a stream of terminal output into screen contents that tests can read back. Feed collects
// bytes and Step takes them off one unit at a time, passing whole sequences to Csi, Sixel or Kitty
// and putting plain characters into cells. Text cells, sixel pixels and kitty images are kept as
// separate layers that share one cursor, and text colours persist from one character to the next.
// Input that the model does not accept raises an error count instead of stopping it, so a test
// should look at that count as well as at the picture.
class TerminalModel {
 public:
  TerminalModel(int columns, int rows, int cellWidth, int cellHeight)
      : columns_(columns), rows_(rows), cellWidth_(cellWidth), cellHeight_(cellHeight) {
    // Gives both grids their size; before this they are empty and cannot be indexed.
    Clear();
  }

  // Output may be cut anywhere: after "ESC[3" nothing is consumed, and a later "1m" completes the
  // sequence.
  void Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t i = 0;
    while (i < pending_.size()) {
      const std::size_t used = Step(i);
      if (used == 0) break;  // incomplete
      i += used;
    }
    // Erased only after the loop, because Step works with indexes and views into this buffer.
    pending_.erase(0, i);
  }

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The pixels the sixel images painted, 0xRRGGBB, columns x cellWidth wide.
  std::uint32_t SixelPixel(int x, int y) const {
    // Row by row, with no range check: x and y must lie within PixelWidth() and PixelHeight().
    return sixel_[static_cast<std::size_t>(y * PixelWidth() + x)];
  }
  int PixelWidth() const { return columns_ * cellWidth_; }
  int PixelHeight() const { return rows_ * cellHeight_; }

  struct Cell {
    std::string text;  // the character shown, UTF-8
    std::uint32_t fg = kDefault, bg = kDefault;
    // Tells how to read fg and bg: 0xRRGGBB when true, a palette index when false.
    bool trueColour = true;
  };
  // The set top byte keeps this apart from every 24-bit colour, black included.
  static constexpr std::uint32_t kDefault = 0xFF000000;
  const Cell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }

  struct KittyImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    int column = -1, row = -1;  // placement, -1 when not placed
  };
  const std::map<int, KittyImage>& KittyImages() const { return kitty_; }
  // Only ever grows; clearing the screen does not reset it.
  int Errors() const { return errors_; }
  // Can reach Columns() or more, since text running past the right edge does not wrap.
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

 private:
  // Leaves the cursor, the current colours and the kitty images as they are.
  void Clear() {
    cells_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{" "});
    sixel_.assign(static_cast<std::size_t>(PixelWidth() * PixelHeight()), 0);
  }

  // Interprets one unit (a character or a whole sequence) at i; returns its
  // length, 0 when it is not complete yet.
  std::size_t Step(std::size_t i) {
    const std::string& p = pending_;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == 27) {
      if (i + 1 >= p.size()) return 0;
      const char kind = p[i + 1];
      if (kind == '[') {
        // Bytes 0x20 to 0x3F are parameters, private marks such as '?' included; the first byte
        // outside that range names the command. "ESC[12;5H" gives "12;5" and 'H', 7 bytes in all.
        std::size_t j = i + 2;
        while (j < p.size() && p[j] >= 0x20 && p[j] <= 0x3F) ++j;
        if (j >= p.size()) return 0;
        Csi(std::string_view(p).substr(i + 2, j - i - 2), p[j]);
        return j + 1 - i;
      }
      if (kind == 'P' || kind == '_') {
        // Nothing of an image is interpreted until its terminator, ESC and a backslash, has
        // arrived.
        const std::size_t end = p.find("\x1b\\", i + 2);
        if (end == std::string::npos) return 0;
        const std::string_view body = std::string_view(p).substr(i + 2, end - i - 2);
        if (kind == 'P') {
          Sixel(body);
        } else {
          Kitty(body);
        }
        return end + 2 - i;
      }
      if (kind == '\\') return 2;  // a lone string terminator
      ++errors_;
      return 2;
    }
    if (c == '\r') {
      column_ = 0;
      return 1;
    }
    if (c == '\n') {
      // Moves down only, keeping the column, and stays on the last row because the model does not
      // scroll.
      row_ = std::min(row_ + 1, rows_ - 1);
      return 1;
    }
    // The lead byte gives the UTF-8 length: the upper half block starts with 0xE2, so it takes 3
    // bytes.
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (i + length > p.size()) return 0;
    if (column_ < columns_ && row_ < rows_) {
      Cell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
      cell = {p.substr(i, length), fg_, bg_, trueColour_};
    }
    // Advances even when the character fell outside the grid and was dropped.
    ++column_;
    return length;
  }

  // The list always has at least one number, so callers may read n[0] unchecked: "" gives {0} and
  // ";5" gives {0, 5}. Characters other than digits and semicolons are ignored, so "?25" gives
  // {25}.
  static std::vector<int> Numbers(std::string_view text) {
    std::vector<int> n(1, 0);
    for (char ch : text) {
      if (ch == ';') {
        n.push_back(0);
      } else if (ch >= '0' && ch <= '9') {
        n.back() = n.back() * 10 + (ch - '0');
      }
    }
    return n;
  }

  void Csi(std::string_view params, char final) {
    const std::vector<int> n = Numbers(params);
    if (final == 'H') {
      // Positions count from 1 on the wire and from 0 here; a missing or zero value means the
      // first row or column.
      row_ = std::max(1, n[0]) - 1;
      column_ = std::max(1, n.size() > 1 ? n[1] : 1) - 1;
    } else if (final == 'J' && n[0] == 2) {
      Clear();
    } else if (final == 'm') {
      // "ESC[m" arrives as a single 0 and so resets the colours too. Attributes not handled here
      // are passed over without an error.
      for (std::size_t k = 0; k < n.size(); ++k) {
        if (n[k] == 0) {
          fg_ = bg_ = kDefault;
        } else if ((n[k] == 38 || n[k] == 48) && k + 1 < n.size()) {
          std::uint32_t& target = n[k] == 38 ? fg_ : bg_;
          if (n[k + 1] == 2 && k + 4 < n.size()) {
            target = static_cast<std::uint32_t>(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]);
            trueColour_ = true;
            // Skips the arguments just used; otherwise a channel value of 0 would be read as a
            // colour reset.
            k += 4;
          } else if (n[k + 1] == 5 && k + 2 < n.size()) {
            target = static_cast<std::uint32_t>(n[k + 2]);
            trueColour_ = false;
            k += 2;
          }
        }
      }
    } else if (final != 'l' && final != 'h' && final != 't' && final != 'c' && final != 'u' && final != 'S') {
      // 't', 'c', 'u' and 'S': the queries (and the keyboard protocol's push
      // and pop), which change nothing on the screen
      ++errors_;
    }
  }

  // DCS P1;P2;P3 q "Pan;Pad;Ph;Pv #registers... data
  void Sixel(std::string_view body) {
    const std::size_t q = body.find('q');
    if (q == std::string_view::npos) {
      ++errors_;
      return;
    }
    // Registers start black for each image, so definitions do not carry over from an earlier one.
    std::array<std::uint32_t, 256> registers{};
    int colour = 0, x = 0, y = 0;
    // The image's corner is the cursor cell's top left pixel; painting does not move the cursor.
    const int left = column_ * cellWidth_, top = row_ * cellHeight_;
    auto paint = [&](int bits, int count) {
      for (int k = 0; k < count; ++k, ++x) {
        for (int r = 0; r < 6; ++r) {
          // Bit 0 is the top of the six rows. A clear bit leaves the pixel alone, which lets
          // several colours be laid over one band.
          if (!((bits >> r) & 1)) continue;
          const int px = left + x, py = top + y + r;
          if (px < PixelWidth() && py < PixelHeight())
            sixel_[static_cast<std::size_t>(py * PixelWidth() + px)] =
                registers[static_cast<std::size_t>(colour)];
        }
      }
    };
    // Each branch moves i forward itself.
    for (std::size_t i = q + 1; i < body.size();) {
      const char ch = body[i];
      auto number = [&](std::size_t& at) {
        int v = 0;
        while (at < body.size() && body[at] >= '0' && body[at] <= '9') v = v * 10 + (body[at++] - '0');
        return v;
      };
      if (ch == '"') {  // raster attributes
        ++i;
        while (i < body.size() && ((body[i] >= '0' && body[i] <= '9') || body[i] == ';')) ++i;
      } else if (ch == '#') {
        ++i;
        colour = number(i);
        // "#5" only selects a register, while "#5;2;100;50;0" also defines it.
        if (i < body.size() && body[i] == ';') {
          std::vector<int> v;
          while (i < body.size() && body[i] == ';') {
            ++i;
            v.push_back(number(i));
          }
          if (v.size() == 4 && v[0] == 2) {
            // Percent to 0..255, rounded to nearest: 50 gives (12750 + 50) / 100 = 128.
            auto widen = [](int percent) { return static_cast<std::uint32_t>((percent * 255 + 50) / 100); };
            registers[static_cast<std::size_t>(colour)] = widen(v[1]) << 16 | widen(v[2]) << 8 | widen(v[3]);
          } else {
            ++errors_;
          }
        }
      } else if (ch == '!') {
        ++i;
        const int count = number(i);
        // The character after the count holds the pixels: "!12~" paints 12 columns with all six
        // bits set.
        paint(body[i] - 63, count);
        ++i;
      } else if (ch == '$') {
        // Back to the left edge of the same band, for the next colour.
        x = 0;
        ++i;
      } else if (ch == '-') {
        x = 0;
        y += 6;
        ++i;
      } else if (ch >= 63 && ch <= 126) {
        // '?' gives 0, which paints nothing but still moves one column on.
        paint(ch - 63, 1);
        ++i;
      } else {
        ++errors_;
        ++i;
      }
    }
  }

  void Kitty(std::string_view body) {
    if (body.empty() || body[0] != 'G') {
      ++errors_;
      return;
    }
    const std::size_t semi = body.find(';');
    const std::string_view control =
        body.substr(1, semi == std::string_view::npos ? std::string_view::npos : semi - 1);
    std::map<char, std::string> keys;
    for (std::size_t at = 0; at < control.size();) {
      std::size_t end = control.find(',', at);
      if (end == std::string_view::npos) end = control.size();
      const std::string_view pair = control.substr(at, end - at);
      if (pair.size() >= 2 && pair[1] == '=') keys[pair[0]] = std::string(pair.substr(2));
      at = end + 1;
    }
    // Chunks are joined before decoding, so a split may fall anywhere in the base64 text.
    if (semi != std::string_view::npos) payload_ += body.substr(semi + 1);
    // The first chunk's keys describe the whole transfer; those of later chunks are not kept.
    if (chunkKeys_.empty()) chunkKeys_ = keys;
    if (keys['m'] == "1") {  // more chunks follow
      // kitty 0.26 takes the later chunks of a frame edit for a new image:
      // an edit must come in one escape.
      if (chunkKeys_['a'] == "f") ++errors_;
      return;
    }
    std::map<char, std::string> k = chunkKeys_;
    // Keys and payload are both emptied before any of the returns below, so a rejected command
    // leaves nothing behind for the next.
    chunkKeys_.clear();
    const std::string data = Inflate(Unbase64(payload_));
    payload_.clear();
    // A missing action becomes "t", which no branch accepts, so it ends as an error.
    const std::string action = k.count('a') ? k['a'] : "t";
    const int id = k.count('i') ? std::stoi(k['i']) : 0;
    auto get = [&](char key) { return k.count(key) ? std::stoi(k[key]) : 0; };
    if (action == "d") {
      // Removes all images, whatever other keys the command has.
      kitty_.clear();
      return;
    }
    if (action == "q") return;  // a query
    if (action == "a") {        // the current frame chosen: only the root frame exists
      if (!kitty_.count(k.count('i') ? std::stoi(k['i']) : 0) || k['c'] != "1") ++errors_;
      return;
    }
    // Only zlib-compressed 32-bit RGBA pixels are accepted.
    if (k['f'] != "32" || k['o'] != "z") {
      ++errors_;
      return;
    }
    const int w = get('s'), h = get('v');
    // Four bytes a pixel: 8 x 16 needs 512. Data that failed to inflate is empty and is caught
    // here unless the stated size is zero.
    if (data.size() != static_cast<std::size_t>(w * h * 4)) {
      ++errors_;
      return;
    }
    // Each pixel that is not opaque counts as one error, yet its colour is still used.
    auto rgb = [&](int x, int y) {
      const std::size_t at = static_cast<std::size_t>((y * w + x) * 4);
      if (static_cast<unsigned char>(data[at + 3]) != 255) ++errors_;  // opaque
      return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) << 16 |
                                        static_cast<unsigned char>(data[at + 1]) << 8 |
                                        static_cast<unsigned char>(data[at + 2]));
    };
    if (action == "T") {
      KittyImage image{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h)), column_, row_};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels[static_cast<std::size_t>(y * w + x)] = rgb(x, y);
      // An image sent again under the same id replaces both the old pixels and the old placement.
      kitty_[id] = image;
    } else if (action == "f") {
      auto found = kitty_.find(id);
      if (found == kitty_.end() || get('r') != 1) {
        ++errors_;
        return;
      }
      KittyImage& image = found->second;
      const int x0 = get('x'), y0 = get('y');
      // An edit that does not fit wholly inside the image is refused, not clipped.
      if (x0 + w > image.width || y0 + h > image.height) {
        ++errors_;
        return;
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          image.pixels[static_cast<std::size_t>((y0 + y) * image.width + x0 + x)] = rgb(x, y);
    } else {
      ++errors_;
    }
  }

  // Gathers 6 bits a character and writes a byte once 8 are there: "TW" gives 19 << 6 | 22 = 1238,
  // and 1238 >> 4 is 77, 'M'. Padding and other foreign characters are skipped, and leftover bits
  // are dropped.
  static std::string Unbase64(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char ch : text) {
      int v;
      if (ch >= 'A' && ch <= 'Z')
        v = ch - 'A';
      else if (ch >= 'a' && ch <= 'z')
        v = ch - 'a' + 26;
      else if (ch >= '0' && ch <= '9')
        v = ch - '0' + 52;
      else if (ch == '+')
        v = 62;
      else if (ch == '/')
        v = 63;
      else
        continue;
      value = value << 6 | v;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>(value >> bits & 255);
      }
    }
    return out;
  }

  static std::string Inflate(const std::string& data) {
    // uncompress needs its room in advance: 16 MiB, against 1,228,800 bytes for a 640 x 480 RGBA
    // picture. Larger output fails and returns an empty string.
    std::string out(16 << 20, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size())) != Z_OK)
      return {};
    // size went in as the capacity and came back as the length actually written.
    out.resize(size);
    return out;
  }

  int columns_, rows_, cellWidth_, cellHeight_;
  int column_ = 0, row_ = 0;
  std::uint32_t fg_ = kDefault, bg_ = kDefault;
  bool trueColour_ = true;
  std::vector<Cell> cells_;
  std::vector<std::uint32_t> sixel_;
  std::map<int, KittyImage> kitty_;
  // Empty between transfers, which is how Kitty recognises a first chunk.
  std::map<char, std::string> chunkKeys_;
  std::string payload_;
  // Bytes of a unit that is still incomplete, kept for the next Feed.
  std::string pending_;
  int errors_ = 0;
};

}  // namespace e2e
