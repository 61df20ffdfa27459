#include "frontends/terminal/kitty_encoder.hpp"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace pc::term {
namespace {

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
std::string Rgba(const RgbPicture& picture, const PixelRect& r) {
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

std::string KittyEncoder::Update(const RgbPicture& picture, const std::vector<PixelRect>& changed) {
  std::string out;
  const int w = picture.width, h = picture.height;
  std::int64_t area = 0;
  for (const PixelRect& r : changed) area += static_cast<std::int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
  // Most of it changed (a fade): sent whole, in one deflate, rather than
  // cut into edits that each fit one escape.
  if (!valid_ || shown_ != PictureSize{w, h} || area * 2 > static_cast<std::int64_t>(w) * h) {
    Command(out,
            "a=T,f=32,o=z,q=2,C=1,i=" + std::to_string(kKittyImageId) + ",p=1,s=" + std::to_string(w) +
                ",v=" + std::to_string(h),
            Deflate(Rgba(picture, {0, 0, w, h})));
    shown_ = {w, h};
    valid_ = true;
    return out;
  }
  for (const PixelRect& r : changed) Edit(out, picture, r);
  return out;
}

// kitty (0.26) takes the later chunks of a chunked frame edit for a new
// image of the edit's size, shown stretched over the placement: every edit
// goes in one escape, the rectangle halved until its data fits.
void KittyEncoder::Edit(std::string& out, const RgbPicture& picture, const PixelRect& r) {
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
