/*
 * Builds the whole PNG in memory, then writes it in one call. WritePng lays out the rows, Stored
 * wraps them as a zlib stream, and Chunk frames header, data and end mark with length and
 * checksum.
 */
#include "tests/windows/window/png_file.h"

#include <array>
#include <cstdio>

namespace korvel::win32 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Works bit by bit without a table: 0u - (crc & 1u) is all ones when the low bit is set and 0
// otherwise, so the polynomial is mixed in without a branch. Bytes before `from` are left out.
std::uint32_t Crc32(const Bytes& bytes, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// `type` must have four characters. The checksum covers type and data but not the length, so
// `start` is taken after the length is written.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(out, start));
}

// A zlib stream of stored blocks holding `raw`.
Bytes Stored(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  constexpr std::size_t kBlock = 65535;
  // A block's length field has 16 bits, hence the split: 70000 bytes become blocks of 65535 and
  // 4465, the second marked as last. The test for at == 0 gives empty input its one, empty block.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += kBlock) {
    const std::size_t length = std::min(kBlock, raw.size() - at);
    out.push_back(at + length >= raw.size() ? 1 : 0);
    // The length goes low byte first, then its complement: 4465 is 0x1171, written as 71 11 8E EE.
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (raw.empty())
      break;
  }
  // The Adler-32 sum runs over the raw bytes, not over the block headers. Reducing at each byte
  // keeps both halves within 16 bits.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
}

}  // namespace

// `rgb` must hold width * height * 3 bytes, as rows are cut out by position.
bool WritePng(const std::string& file, int width, int height, const Bytes& rgb) {
  Bytes raw;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    const auto begin = rgb.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y));
    raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(row));
  }
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Stored(raw));
  Chunk(png, "IEND", {});
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr)
    return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // fclose comes first so that the file is closed even after a short write; a failure while
  // flushing the last bytes counts too.
  return std::fclose(out) == 0 && written;
}

}  // namespace korvel::win32
