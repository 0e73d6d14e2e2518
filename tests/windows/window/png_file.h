// A PNG file from 8-bit RGB rows, without a compression library: the image data go in
// stored (uncompressed) deflate blocks, which every PNG reader takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::win32 {

// `rgb`: `height` rows of `width` pixels, 3 bytes each, top row first.
bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace korvel::win32
