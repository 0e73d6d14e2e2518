#include "link/line_heard.h"

#include "link/frame.h"

namespace korvel {
namespace {

// Lead, two check characters and CR at the least.
constexpr std::uint32_t kShortestFrame = 4;

// Leads are control characters; text that happens to check after a CR is no frame.
constexpr std::uint8_t kFirstPrintable = 0x20;

bool IsLead(std::uint8_t byte) {
  return byte == kModuleLead || byte == kReaderCommandLead || byte == kReaderReplyLead;
}

}  // namespace

void LineListener::Start(const std::vector<std::uint8_t>& sent, std::uint8_t replyLead) {
  sent_ = sent;
  replyLead_ = replyLead;
  heard_ = {};
  length_ = 0;
}

void LineListener::Take(std::uint8_t byte) {
  ++heard_.bytes;
  // The reply's lead starts a frame again, as it puts the receiver back to cell 0; another
  // lead does so only outside a frame of the reply's lead, which the receiver keeps.
  if (byte == replyLead_ || (IsLead(byte) && (length_ == 0 || first_ != replyLead_)))
    length_ = 0;
  if (length_ == 0) {
    first_ = byte;
    sum_ = 0;
    last_[0] = last_[1] = 0;
    likeSent_ = true;
  }
  likeSent_ = likeSent_ && length_ < sent_.size() && sent_[length_] == byte;
  ++length_;
  if (byte == kFrameEnd) {
    EndSegment();
    length_ = 0;
    return;
  }
  // The byte two places back leaves the window of check characters for the sum.
  sum_ ^= last_[0];
  last_[0] = last_[1];
  last_[1] = byte;
}

// A CR closed the frame under way: what it was.
void LineListener::EndSegment() {
  if (length_ < kShortestFrame)
    return;
  // The sum so far holds every byte before the two check characters.
  const auto expected = ToHexPair(sum_);
  const bool checks = last_[0] == static_cast<std::uint8_t>(expected[0]) &&
                      last_[1] == static_cast<std::uint8_t>(expected[1]);
  if (likeSent_ && length_ == sent_.size()) {
    heard_.ownFrame = true;
  } else if (checks && first_ == replyLead_) {
    heard_.checkingLength = static_cast<std::int32_t>(length_);
  } else if (checks && first_ < kFirstPrintable) {
    heard_.otherLeadFrame = true;
  } else if (IsLead(first_)) {
    heard_.badCheckFrame = true;
  }
}

}  // namespace korvel
