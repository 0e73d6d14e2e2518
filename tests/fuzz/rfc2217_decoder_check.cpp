#include <algorithm>
#include <string>
#include <vector>

#include "platform/detail/network_port/rfc2217.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;
using rfc2217::Decoded;
using rfc2217::Decoder;

// An acknowledgement takes at least IAC SB option command IAC SE.
constexpr std::size_t kShortestBlock = 6;

// `stream` fed in pieces whose sizes come from `sizes` in turn (0 stands for 1), the decoder's
// hold checked after each; the first broken bound, or nothing.
std::optional<std::string> FeedInPieces(Input stream, Input sizes, Decoded& out) {
  Decoder decoder;
  std::size_t next = 0;
  while (!stream.empty()) {
    const std::size_t size =
        sizes.empty() ? 1 : std::max<std::size_t>(sizes[next++ % sizes.size()], 1);
    const Input piece = stream.first(std::min(size, stream.size()));
    decoder.Feed(piece, out);
    stream = stream.subspan(piece.size());
    if (decoder.held() > rfc2217::kSubnegotiationLimit) {
      return "the decoder holds " + std::to_string(decoder.held()) + " bytes of a block";
    }
  }
  return std::nullopt;
}

// What the decoder gave never outgrows what it was fed, and its answers are whole replies.
std::optional<std::string> CheckBounds(std::size_t fed, const Decoded& out) {
  if (out.data.size() > fed || out.answer.size() > fed) {
    return "more line bytes or answers than bytes fed";
  }
  if (out.acks.size() * kShortestBlock > fed) {
    return "more acknowledgements than blocks fed";
  }
  for (const rfc2217::Acknowledgement& ack : out.acks) {
    if (ack.value.size() + 2 > rfc2217::kSubnegotiationLimit) {
      return "an acknowledgement longer than the block bound";
    }
  }
  if (out.answer.size() % 3 != 0) {
    return "an answer that is not IAC, a verb and an option";
  }
  for (std::size_t i = 0; i < out.answer.size(); i += 3) {
    if (out.answer[i] != rfc2217::kIac || out.answer[i + 1] < rfc2217::kWill) {
      return "an answer that is not IAC, a verb and an option";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckRfc2217Decoder(Input input) {
  if (input.empty()) {
    return std::nullopt;
  }
  // The first byte says how many of the bytes after it give the piece sizes.
  const std::size_t sizeCount = std::min<std::size_t>(input[0] % 8, input.size() - 1);
  const Input sizes = input.subspan(1, sizeCount);
  const Input stream = input.subspan(1 + sizeCount);
  Decoded whole;
  Decoder().Feed(stream, whole);
  Decoded pieces;
  if (auto problem = FeedInPieces(stream, sizes, pieces)) {
    return problem;
  }
  if (pieces.data != whole.data || pieces.answer != whole.answer || pieces.acks != whole.acks) {
    return "the stream in pieces decodes otherwise than in one";
  }
  if (auto problem = CheckBounds(stream.size(), whole)) {
    return problem;
  }
  // The same bytes as the line's, escaped as the server sends them, come back as they are.
  Decoded escaped;
  Decoder().Feed(rfc2217::Escape(stream), escaped);
  if (escaped.data != Bytes(stream.begin(), stream.end()) || !escaped.acks.empty() ||
      !escaped.answer.empty()) {
    return "escaped line bytes do not come back as they were";
  }
  return std::nullopt;
}

}  // namespace korvel::fuzz
