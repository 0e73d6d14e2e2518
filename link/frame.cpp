/*
 * Builds outgoing frames and assembles incoming ones byte by byte, with one checksum rule for both
 * directions. A receiver calls Clear, feeds Step until it returns true, then asks
 * CheckReplyChecksum, which relies on the ReplyCount that Step left at the frame's length.
 */
#include "link/frame.h"

#include <cstring>

namespace korvel {

namespace {

char HexChar(std::uint8_t nibble) {
  // 0x37 + 10 is 0x41, 'A', so the letters follow on from the digits.
  return static_cast<char>(nibble < 10 ? 0x30 + nibble : 0x37 + nibble);
}

}  // namespace

std::uint8_t FrameChecksum(std::uint8_t lead, const char* text, std::size_t n) {
  std::uint8_t value = lead;
  for (std::size_t i = 0; i < n; ++i) {
    value ^= static_cast<std::uint8_t>(text[i]);
  }
  return value;
}

std::array<char, 2> ToHexPair(std::uint8_t value) {
  return {HexChar(value >> 4), HexChar(value & 0x0F)};
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t lead, std::string_view text) {
  std::vector<std::uint8_t> frame;
  frame.reserve(text.size() + 4);
  frame.push_back(lead);
  frame.insert(frame.end(), text.begin(), text.end());
  const auto check = ToHexPair(FrameChecksum(lead, text.data(), text.size()));
  frame.push_back(static_cast<std::uint8_t>(check[0]));
  frame.push_back(static_cast<std::uint8_t>(check[1]));
  frame.push_back(kFrameEnd);
  return frame;
}

void ReceiveState::Clear() {
  ReplyBuffer.fill(0);
  ReplyCount = 0;
}

bool ReceiveState::Step(std::uint8_t byte, std::uint8_t lead) {
  if (byte == lead) {
    ReplyCount = 0;  // a lead byte always restarts the frame at cell 0
  }
  ReplyBuffer[ReplyCount] = byte;
  ++ReplyCount;
  // Wrapping keeps the index inside the buffer however many bytes come without a lead.
  if (ReplyCount == static_cast<std::int32_t>(kReplyBufferSize)) {
    ReplyCount = 0;
  }
  // A CR that ends bytes with no lead in cell 0 completes nothing.
  if (byte == kFrameEnd && ReplyBuffer[0] == lead) {
    ReplyBuffer[ReplyCount] = 0;  // NUL-terminate so the buffer reads as a text
    return true;
  }
  return false;
}

bool ReceiveState::CheckReplyChecksum() const {
  const std::int32_t p = ReplyCount;
  if (p < 4) {
    return false;  // lead, two check characters and CR at the least
  }
  std::uint8_t x = 0;
  // Stops before the two check characters and CR: for 0F 53 30 31 35 44 0D, p is 7, cells 0 to 3
  // give 0x5D, and cells 4 and 5 hold "5D".
  for (std::int32_t i = 0; i <= p - 4; ++i) {
    x ^= ReplyBuffer[i];
  }
  const auto expected = ToHexPair(x);
  return ReplyBuffer[p - 3] == static_cast<std::uint8_t>(expected[0]) &&
         ReplyBuffer[p - 2] == static_cast<std::uint8_t>(expected[1]);
}

std::string ReceiveState::Text() const {
  const auto* begin = reinterpret_cast<const char*>(ReplyBuffer.data());
  return std::string(begin, strnlen(begin, ReplyBuffer.size()));
}

}  // namespace korvel
