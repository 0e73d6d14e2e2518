/*
 * Feeds the same bytes to the line listener and to the receiver and reports the first
 * disagreement. One bit of the input picks the frame that counts as sent and the lead a reply must
 * have. The two are compared when the receiver completes its first frame; after the last byte the
 * listener's totals are held against the input itself.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/port_finding.h"
#include "link/frame.h"
#include "link/line_heard.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {
namespace {

// What the receiver decided at its first frame, which ends a transaction, against what the
// listener says of the same bytes.
std::optional<std::string> CheckAgainstReceiver(const LineHeard& heard, const ReceiveState& rx) {
  const std::int32_t length = rx.ReplyCount;
  // Below 4 bytes there is no room for a lead, two check characters and CR.
  if (length < 4)
    return std::nullopt;
  if (rx.CheckReplyChecksum()) {
    // An echo of the sent frame passes the checksum too, so once the listener has seen its own
    // frame the lengths may differ.
    if (!heard.ownFrame && heard.checkingLength != length)
      return "the receiver's checking frame of " + std::to_string(length) +
             " bytes is neither the echo nor the listener's checking length " +
             std::to_string(heard.checkingLength);
  } else if (!heard.badCheckFrame) {
    return "the receiver's frame does not check, yet the listener saw no bad check";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckLineHeard(Input input) {
  if (input.empty())
    return std::nullopt;
  const bool reader = (input[0] & 1) != 0;
  const std::uint8_t replyLead = reader ? kReaderReplyLead : kModuleLead;
  const std::vector<std::uint8_t> sent =
      reader ? BuildFrame(kReaderCommandLead, "A00F") : BuildFrame(kModuleLead, "S01");
  const Input received = input.subspan(1);
  LineListener listener;
  listener.Start(sent, replyLead);
  ReceiveState rx;
  bool ended = false;  // the transaction ends at the receiver's first frame
  for (const std::uint8_t byte : received) {
    listener.Take(byte);
    // The short circuit stops stepping the receiver after its first frame. The comparison must run
    // in this same turn, before the listener takes bytes the receiver never sees.
    if (!ended && rx.Step(byte, replyLead)) {
      ended = true;
      // A frame longer than the receiver's buffer wrapped there; the listener does not wrap.
      if (received.size() < kReplyBufferSize)
        if (auto problem = CheckAgainstReceiver(listener.heard(), rx))
          return problem;
    }
  }
  const LineHeard& heard = listener.heard();
  if (heard.bytes != received.size())
    return "the listener counted " + std::to_string(heard.bytes) + " bytes of " +
           std::to_string(received.size());
  if (heard.ownFrame &&
      std::search(received.begin(), received.end(), sent.begin(), sent.end()) == received.end())
    return "an echo without the frame sent";
  // 0 is exempt. With 3 bytes received every other value fails, since 4 is already more than 3.
  if (heard.checkingLength != 0 &&
      (heard.checkingLength < 4 || heard.checkingLength > static_cast<std::int32_t>(heard.bytes)))
    return "a checking length outside 4..bytes: " + std::to_string(heard.checkingLength);
  const FindingKind kind = KindOfAttempt(heard, false, 15);
  // Fails both ways: silence reported despite bytes, or another finding for an empty line.
  if ((kind == FindingKind::Silent) != received.empty())
    return "silent is not the same as nothing received";
  return std::nullopt;
}

}  // namespace korvel::fuzz
