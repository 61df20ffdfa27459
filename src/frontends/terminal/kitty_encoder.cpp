#include "frontends/terminal/kitty_encoder.hpp"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace pc::term {
namespace {

// Rows compared together: a changed band is sent as the rectangle that
// holds its changes, and neighbouring changed bands as one.
constexpr int kBand = 16;
// The protocol's limit for the data of one escape.
constexpr std::size_t kChunk = 4096;

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// RGBA, opaque: kitty takes sub-rectangles of 24-bit data whose rows are no
// whole number of 4 bytes with their rows shifted, RGBA it takes as sent.
std::string Rgba(const RgbPicture& picture, const KittyRect& r) {
  std::string raw;
  raw.reserve(PixelIndex(0, r.y1 - r.y0, r.x1 - r.x0) * 4);
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const std::uint32_t c = picture.At(x, y);
      raw += static_cast<char>(c >> 16 & 255);
      raw += static_cast<char>(c >> 8 & 255);
      raw += static_cast<char>(c & 255);
      raw += static_cast<char>(255);
    }
  }
  return raw;
}

// One command with its payload split into chunks as the protocol wants.
void Command(std::string& out, const std::string& keys, const std::string& payload) {
  const std::string data = Base64(payload);
  std::size_t at = 0;
  bool first = true;
  do {
    const std::size_t n = std::min(kChunk, data.size() - at);
    const bool more = at + n < data.size();
    out += "\x1b_G";
    if (first) out += keys + ',';
    out += more ? "m=1" : "m=0";
    out += ';';
    out.append(data, at, n);
    out += "\x1b\\";
    at += n;
    first = false;
  } while (at < data.size());
}

}  // namespace

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t a = static_cast<unsigned char>(bytes[i]);
    const std::uint32_t b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const std::uint32_t c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const std::uint32_t triple = a << 16 | b << 8 | c;
    out += kDigits[triple >> 18 & 63];
    out += kDigits[triple >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[triple >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[triple & 63] : '=';
  }
  return out;
}

std::string KittyEncoder::DeleteAll() {
  return "\x1b_Ga=d,d=A,q=2\x1b\\";
}

std::string KittyEncoder::Update(const RgbPicture& picture) {
  std::string out;
  const int w = picture.width, h = picture.height;
  if (!valid_ || shown_.width != w || shown_.height != h) {
    Command(out,
            "a=T,f=32,o=z,q=2,C=1,i=" + std::to_string(kKittyImageId) + ",p=1,s=" + std::to_string(w) +
                ",v=" + std::to_string(h),
            Deflate(Rgba(picture, {0, 0, w, h})));
    shown_ = picture;
    valid_ = true;
    return out;
  }
  std::vector<KittyRect> changed;
  for (int y0 = 0; y0 < h; y0 += kBand) {
    const int y1 = std::min(h, y0 + kBand);
    int x0 = w, x1 = -1;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < w; ++x) {
        if (picture.At(x, y) != shown_.At(x, y)) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
        }
      }
    }
    if (x1 < 0) continue;
    if (!changed.empty() && changed.back().y1 == y0) {
      changed.back().x0 = std::min(changed.back().x0, x0);
      changed.back().x1 = std::max(changed.back().x1, x1 + 1);
      changed.back().y1 = y1;
    } else {
      changed.push_back({x0, y0, x1 + 1, y1});
    }
  }
  if (changed.empty()) return out;
  std::int64_t area = 0;
  for (const KittyRect& r : changed) area += static_cast<std::int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
  // Most of it changed (a fade): sent whole, in one deflate, rather than
  // cut into edits that each fit one escape.
  if (area * 2 > static_cast<std::int64_t>(w) * h) {
    valid_ = false;
    return Update(picture);
  }
  for (const KittyRect& r : changed) Edit(out, picture, r);
  shown_ = picture;
  return out;
}

// kitty (0.26) takes the later chunks of a chunked frame edit for a new
// image of the edit's size, shown stretched over the placement: every edit
// goes in one escape, the rectangle halved until its data fits.
void KittyEncoder::Edit(std::string& out, const RgbPicture& picture, const KittyRect& r) {
  const std::string payload = Deflate(Rgba(picture, r));
  const int width = r.x1 - r.x0, height = r.y1 - r.y0;
  if ((payload.size() + 2) / 3 * 4 > kChunk && width * height > 1) {
    if (height > 1) {
      const int middle = r.y0 + height / 2;
      Edit(out, picture, {r.x0, r.y0, r.x1, middle});
      Edit(out, picture, {r.x0, middle, r.x1, r.y1});
    } else {
      const int middle = r.x0 + width / 2;
      Edit(out, picture, {r.x0, r.y0, middle, r.y1});
      Edit(out, picture, {middle, r.y0, r.x1, r.y1});
    }
    return;
  }
  Command(out,
          "a=f,r=1,f=32,o=z,q=2,i=" + std::to_string(kKittyImageId) + ",x=" + std::to_string(r.x0) +
              ",y=" + std::to_string(r.y0) + ",s=" + std::to_string(width) + ",v=" + std::to_string(height),
          payload);
}

}  // namespace pc::term
