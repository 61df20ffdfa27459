// The picture in the kitty graphics protocol: one image placed over the
// cells at the cursor, then only the rectangles that changed written into
// it, as zlib-compressed RGBA.
#pragma once

#include <string>
#include <vector>

#include "frontends/terminal/terminal_picture.hpp"

namespace pc::term {

inline constexpr int kKittyImageId = 1;

class KittyEncoder {
 public:
  // The bytes that bring the image from what it shows to this picture, of
  // which only the changed rectangles differ. The first (after Reset, or at
  // a new size) transmits it whole and places it at the cursor without
  // moving it; later ones edit the changed parts, or send it whole again
  // when they are most of it.
  std::string Update(const RgbPicture& picture, const std::vector<PixelRect>& changed);
  void Reset() { valid_ = false; }
  // Removes every image this program placed.
  static std::string DeleteAll();

 private:
  void Edit(std::string& out, const RgbPicture& picture, const PixelRect& r);
  PictureSize shown_;
  bool valid_ = false;
};

// Standard base64, padded.
std::string Base64(const std::string& bytes);

}  // namespace pc::term
