/*
 * Drives one receiver state through the input and checks it after every byte. Each step is
 * compared with a prediction made before it, and a completed frame is rebuilt from its payload and
 * compared byte for byte. The state is kept from byte to byte, so buffer wraps and leftovers of
 * earlier frames are exercised too.
 */
#include <string>

#include "link/frame.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

namespace {

std::optional<std::string> CheckCompletedFrame(const ReceiveState& state, std::uint8_t lead) {
  const std::int32_t p = state.ReplyCount;
  // CheckOneStep has already bounded ReplyCount, so this index stays inside the buffer.
  if (state.ReplyBuffer[static_cast<std::size_t>(p)] != 0) {
    return "a completed frame is not NUL-terminated at ReplyCount";
  }
  if (!state.CheckReplyChecksum()) {
    return std::nullopt;
  }
  // Must come before the payload is cut: with p at 3 the range below would end before it begins.
  if (p < 4) {
    return "a frame shorter than 4 bytes passed the check";
  }
  // A frame that passes must be exactly what the frame builder makes of its payload.
  const auto first = state.ReplyBuffer.begin();
  // Drops the lead in front and two check characters and CR behind: a 7-byte frame has its payload
  // in cells 1 to 3, a 4-byte frame has none.
  const std::string payload(first + 1, first + (p - 3));
  if (BuildFrame(lead, payload) != std::vector<std::uint8_t>(first, first + p)) {
    return "a frame passed the check that the builder would not make";
  }
  return std::nullopt;
}

std::optional<std::string> CheckOneStep(ReceiveState& state, std::uint8_t byte, std::uint8_t lead) {
  // Taken before Step changes ReplyCount. A lead byte restarts the frame at cell 0 wherever the
  // last one stood.
  const std::int32_t cell = byte == lead ? 0 : state.ReplyCount;
  const bool complete = state.Step(byte, lead);
  if (state.ReplyCount < 0 || state.ReplyCount >= static_cast<std::int32_t>(kReplyBufferSize)) {
    return "ReplyCount left 0..1023: " + std::to_string(state.ReplyCount);
  }
  // The count wraps: after a byte in cell 1023 it must be 0.
  if (state.ReplyCount != (cell + 1) % static_cast<std::int32_t>(kReplyBufferSize)) {
    return "ReplyCount is not the cell after the stored byte";
  }
  if (state.ReplyBuffer[static_cast<std::size_t>(cell)] != byte) {
    return "the byte was not stored at the write position";
  }
  if (complete && byte != kFrameEnd) {
    return "a frame completed on a byte other than CR";
  }
  // Both are also asked between frames, where the state is whatever the line left.
  if (state.Text().size() > kReplyBufferSize) {
    return "Text() is longer than the buffer";
  }
  const bool passed = state.CheckReplyChecksum();
  if (complete) {
    return CheckCompletedFrame(state, lead);
  }
  return passed && state.ReplyCount < 4 ? std::optional<std::string>("short state passed")
                                        : std::nullopt;
}

}  // namespace

std::optional<std::string> CheckReceiveStep(Input input) {
  if (input.empty()) {
    return std::nullopt;
  }
  const std::uint8_t lead = (input[0] & 1) != 0 ? kReaderReplyLead : kModuleLead;
  ReceiveState state;
  for (const std::uint8_t byte : input.subspan(1)) {
    if (auto problem = CheckOneStep(state, byte, lead)) {
      return problem;
    }
  }
  return std::nullopt;
}

}  // namespace korvel::fuzz
