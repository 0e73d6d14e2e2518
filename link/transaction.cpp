// Command transactions: send one frame, then read the reply one byte at a time. Between
// idle reads the link waits for a byte, the window's next event or the window's end, and
// the window handles its messages meanwhile.
#include <cstring>
#include <string_view>
#include <vector>

#include "link/link_timing.h"
#include "link/module_link.h"
#include "platform/clock.h"

namespace korvel {

bool ModuleLink::ModuleTransact(const char* command) {
  return ModuleTransactResult(command).ok();
}

bool ModuleLink::ReaderTransact(const char* command) {
  return ReaderTransactResult(command).ok();
}

TransactResult ModuleLink::ModuleTransactResult(const char* command) {
  TransactResult result = Transact(command, kModuleLead, kModuleLead);
  lastError_ = result.error;
  return result;
}

TransactResult ModuleLink::ReaderTransactResult(const char* command) {
  TransactResult result = Transact(command, kReaderCommandLead, kReaderReplyLead);
  lastError_ = result.error;
  return result;
}

// A closed port or a failed write still takes every pause and the whole reply window,
// so the time a transaction takes never depends on how it failed.
TransactResult ModuleLink::Transact(const char* command, std::uint8_t commandLead,
                                    std::uint8_t replyLead) {
  const bool wasOpen = open_;
  backend_.Purge(Port());
  rx_.Clear();
  const char* text = command != nullptr ? command : "";
  // The length travels as an 8-bit count, for the checksum and the write alike.
  const auto n = static_cast<std::uint8_t>(std::strlen(text) % 256);
  listener_.Start(BuildFrame(commandLead, std::string_view(text, n)), replyLead);
  const bool sent = SendFrame(commandLead, text, n);
  const std::optional<TransactError> onTheLine = AwaitReply(replyLead);
  if (!onTheLine) {
    return {std::nullopt, LastReply_};
  }
  if (onTheLine == TransactError::StreamCap) {
    trace_.StreamGivenUp(timing::ClockMs(timing::kStreamLimit), clock_.timeGetTime());
  }
  // The port's state explains a failure better than what the line did meanwhile.
  if (!wasOpen) {
    return {TransactError::NotOpen, {}};
  }
  return {sent ? *onTheLine : TransactError::WriteFailed, {}};
}

bool ModuleLink::SendFrame(std::uint8_t lead, const char* text, std::uint8_t n) {
  const auto check = ToHexPair(FrameChecksum(lead, text, n));
  // Every piece goes out and pauses even after a failed one: the line's timing stays the same.
  bool sent = SendByte(lead);
  sent = SendBytes(reinterpret_cast<const std::uint8_t*>(text), n) && sent;
  sent = SendByte(static_cast<unsigned char>(check[0])) && sent;
  sent = SendByte(static_cast<unsigned char>(check[1])) && sent;
  sent = SendByte(kFrameEnd) && sent;
  if (trace_.enabled()) {
    trace_.Frame(true, BuildFrame(lead, std::string_view(text, n)), clock_.timeGetTime());
  }
  return sent;
}

std::optional<TransactError> ModuleLink::AwaitReply(std::uint8_t replyLead) {
  const std::uint32_t start = clock_.timeGetTime();
  lastReplyTime_.reset();
  std::uint32_t pumped = 0;  // elapsed at the last pump
  while (true) {
    std::uint8_t byte = 0;
    if (backend_.ReadByte(Port(), byte)) {
      listener_.Take(byte);
      if (rx_.Step(byte, replyLead)) {
        lastReplyTime_ = clock_.timeGetTime() - start;
        return FinishFrame();
      }
      // A peer that streams without pause would otherwise hold the window for as long as it
      // streams; the reply window itself is still judged only at idle reads.
      const std::uint32_t streaming = clock_.timeGetTime() - start;
      if (streaming >= timing::ClockMs(timing::kStreamLimit)) {
        return TransactError::StreamCap;
      }
      // Nor may it freeze the window: its messages are still handled every so often.
      if (streaming - pumped >= timing::ClockMs(timing::kStreamPump)) {
        Pump();
        pumped = streaming;
      }
      continue;
    }
    const bool waits = eventWait_ || !pump_;
    if (!waits) {
      Pump();
    }
    const std::uint32_t elapsed = clock_.timeGetTime() - start;  // unsigned: right across the wrap
    pumped = elapsed;
    if (elapsed > timing::ClockMs(timing::kReplyWindow)) {
      return TransactError::Silent;
    }
    if (waits && WaitForInput(start)) {
      pumped = clock_.timeGetTime() - start;  // the wait handled the window's events
    }
  }
}

// Sleeps to the end of the reply window unless a byte or a window event comes first; the
// next read then decides, so the window still closes only at an idle read past its end.
bool ModuleLink::WaitForInput(std::uint32_t start) {
  const std::chrono::microseconds limit =
      clock_.UntilReading(start + timing::ClockMs(timing::kReplyWindow));
  if (!eventWait_) {
    backend_.WaitReadable(Port(), limit);
    return false;
  }
  const PortWaitHandle watch = backend_.WaitHandle(Port());
  // A port the window cannot watch could miss a byte for the whole wait: poll it instead.
  if (!watch.watchable && open_) {
    Pump();
    return true;
  }
  eventWait_(watch, limit);
  return true;
}

void ModuleLink::Pump() {
  if (pump_) {
    pump_();
  } else if (eventWait_) {
    eventWait_(PortWaitHandle{}, std::chrono::microseconds{0});
  }
}

std::optional<TransactError> ModuleLink::FinishFrame() {
  LastReply_ = rx_.Text();
  if (trace_.enabled()) {
    // A frame whose end wrapped the position to 0 filled the whole buffer.
    const std::size_t length = rx_.ReplyCount > 0 ? rx_.ReplyCount : kReplyBufferSize;
    const std::vector<std::uint8_t> bytes(rx_.ReplyBuffer.begin(),
                                          rx_.ReplyBuffer.begin() + length);
    trace_.Frame(false, bytes, clock_.timeGetTime());
  }
  if (!rx_.CheckReplyChecksum()) {
    return TransactError::BadCheck;
  }
  return std::nullopt;
}

}  // namespace korvel
