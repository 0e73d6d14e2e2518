// Frame codec of the module line: command frames, check characters and the
// byte-by-byte receive step. Pure: no I/O, works against any byte source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Lead bytes of the two frame kinds.
inline constexpr std::uint8_t kModuleLead = 0x0F;         // module command and module reply
inline constexpr std::uint8_t kReaderCommandLead = 0x09;  // card-reader command
inline constexpr std::uint8_t kReaderReplyLead = 0x0A;    // card-reader reply
inline constexpr std::uint8_t kFrameEnd = 0x0D;           // carriage return closes every frame

inline constexpr std::size_t kReplyBufferSize = 1024;

// 8-bit XOR of the lead and the first n bytes of text; n = 0 gives the lead itself.
std::uint8_t FrameChecksum(std::uint8_t lead, const char* text, std::size_t n);

// Two check characters of a value, high nibble first, digits and capitals A-F only.
std::array<char, 2> ToHexPair(std::uint8_t value);

// A whole frame as it goes on the line; commands and replies share the layout:
//   [0]        lead byte (0x0F module, 0x09 reader command, 0x0A reader reply)
//   [1..n]     text, byte for byte, no terminator
//   [n+1]      high check character of FrameChecksum(lead, text)
//   [n+2]      low check character
//   [n+3]      0x0D
std::vector<std::uint8_t> BuildFrame(std::uint8_t lead, std::string_view text);

// Receive state shared by both frame kinds: the frame is assembled from cell 0
// once its lead byte has come.
struct ReceiveState {
  std::array<std::uint8_t, kReplyBufferSize> ReplyBuffer{};
  std::int32_t ReplyCount = 0;  // next cell to write; frame length once complete

  // Every cell to 0 and the position to 0.
  void Clear();

  // Stores one received byte; true when it completed a frame of reply lead `lead`.
  bool Step(std::uint8_t byte, std::uint8_t lead);

  // True when the completed frame's stored check characters match its bytes.
  bool CheckReplyChecksum() const;

  // The buffer from cell 0 up to the first 0 byte, as a text.
  std::string Text() const;
};

}  // namespace korvel
