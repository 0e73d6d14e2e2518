// What the line brought during one transaction, beside the reply the receiver took: kept as
// each byte comes, in a few words of room whatever a device sends, so that a port that gave
// no answer can say why (its own frame echoed, another kind of frame, a frame that does not
// check, bytes that never made a frame). It reads the same bytes the receiver reads and
// changes nothing on the wire.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvel {

struct LineHeard {
  std::uint32_t bytes = 0;  // every byte read during the transaction
  bool ownFrame = false;    // the frame just sent came back as it went (an echoing line)
  // A frame ended by CR that checks under a lead other than the reply's (the card reader's
  // lead, or a lead this tool never uses).
  bool otherLeadFrame = false;
  // A frame under one of the line's leads, ended by CR, whose check characters are wrong.
  bool badCheckFrame = false;
  // The length (lead to CR) of the last frame under the reply's lead that checks and is not
  // the echo; 0: none.
  std::int32_t checkingLength = 0;

  bool operator==(const LineHeard&) const = default;
};

class LineListener {
 public:
  // A new transaction: the frame about to be sent and the lead its reply must carry.
  void Start(const std::vector<std::uint8_t>& sent, std::uint8_t replyLead);
  void Take(std::uint8_t byte);
  const LineHeard& heard() const { return heard_; }

 private:
  void EndSegment();

  std::vector<std::uint8_t> sent_;
  std::uint8_t replyLead_ = 0;
  LineHeard heard_;
  // The frame under way: from a lead byte, or from the byte after a CR.
  std::uint32_t length_ = 0;
  std::uint8_t first_ = 0;
  std::uint8_t sum_ = 0;  // XOR of every byte of it but the last two
  std::uint8_t last_[2] = {0, 0};
  bool likeSent_ = true;
};

}  // namespace korvel
