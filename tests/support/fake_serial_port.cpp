/*
 * Plays one serial port in memory for the link. Write gathers bytes into frames that end at
 * kFrameEnd and gives each to the scripted peer, whose reply goes into toRead_. Bytes scheduled
 * with ArriveAt join the same queue through TakeArrivals once the virtual clock reaches their
 * time. ReadByte and WaitReadable take from that queue and move the shared clock when it is empty.
 * Open must succeed first, because a call that checks Ours treats any handle as foreign while the
 * port is closed.
 */
#include "tests/support/fake_serial_port.h"

#include <algorithm>

#include "link/frame.h"
#include "platform/detail/serial_timing.h"

namespace korvel::test {

PortOpenResult FakeSerialPort::Open(const ResolvedPort& port) {
  // No device file stands behind a fake port.
  PortOpenResult result;
  // The order decides which error is seen: a wrong number gives NoDevice even while the port is
  // open, and an open port gives Busy even when RefuseOpen set another error.
  if (port.number != port_.number()) {
    result.error = PortError{PortErrorKind::NoDevice};
  } else if (open_) {
    result.error = PortError{PortErrorKind::Busy};
  } else if (openError_) {
    result.error = openError_;
  } else {
    open_ = true;
    result.handle = kHandle;
  }
  return result;
}

PortTimeouts FakeSerialPort::GetTimeouts(PortHandle) {
  return timeouts_;
}

bool FakeSerialPort::SetTimeouts(PortHandle handle, const PortTimeouts& timeouts) {
  if (Ours(handle)) {
    timeouts_ = timeouts;
  }
  return Ours(handle);
}

bool FakeSerialPort::SetWorkingTimeouts(PortHandle handle) {
  // Leaves timeouts_ alone, so GetTimeouts still gives what SetTimeouts last stored.
  return Ours(handle);
}

bool FakeSerialPort::ApplyLineSetting(PortHandle handle, const char*) {
  return Ours(handle);
}

bool FakeSerialPort::Purge(PortHandle handle) {
  if (Ours(handle)) {
    ++purges_;
    TakeArrivals();  // what reached the port before the purge is dropped with the rest
    // A frame half written stays in pending_, and arrivals due later stay scheduled.
    toRead_.clear();
  }
  return Ours(handle);
}

bool FakeSerialPort::Write(PortHandle handle, const std::uint8_t* data, std::size_t count) {
  // A refused write leaves no trace in written_.
  if (!Ours(handle) || refuseWrites_) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    written_.push_back(data[i]);
    // pending_ outlives the call, so a frame may be split over several writes, and one write may
    // hold several frames, each answered on its own.
    pending_.push_back(data[i]);
    if (data[i] == kFrameEnd) {
      const Bytes reply = peer_ ? peer_(pending_) : Bytes{};
      toRead_.insert(toRead_.end(), reply.begin(), reply.end());
      pending_.clear();
    }
  }
  return true;
}

void FakeSerialPort::ArriveAt(std::uint32_t when, Bytes bytes) {
  arrivals_.emplace(when, std::move(bytes));
}

void FakeSerialPort::TakeArrivals() {
  // The multimap is sorted by time, so the loop can stop at the first arrival still ahead: with
  // arrivals at 5 and 9 and the clock at 7, only the first moves.
  while (!arrivals_.empty() && arrivals_.begin()->first <= clock_.timeGetTime()) {
    const Bytes& bytes = arrivals_.begin()->second;
    toRead_.insert(toRead_.end(), bytes.begin(), bytes.end());
    arrivals_.erase(arrivals_.begin());
  }
}

// A byte waiting is read at once; an idle read, like the real one, costs its whole wait.
bool FakeSerialPort::ReadByte(PortHandle handle, std::uint8_t& byte) {
  ++reads_;
  TakeArrivals();
  // The stream goes before toRead_, so queued bytes stay unread while it runs, and its bytes are
  // not entered in readTimes_.
  if (Ours(handle) && stream_) {
    clock_.Advance(static_cast<std::uint32_t>(timing::kReadWait.count()));
    byte = *stream_;
    return true;
  }
  if (!Ours(handle) || toRead_.empty()) {
    ++idleReads_;
    clock_.Advance(static_cast<std::uint32_t>(timing::kReadWait.count()));
    return false;
  }
  byte = toRead_.front();
  toRead_.pop_front();
  readTimes_.push_back(clock_.timeGetTime());
  return true;
}

void FakeSerialPort::WaitReadable(PortHandle handle, std::chrono::microseconds limit) {
  // Rounded up, so a limit of 300 microseconds still moves the clock by 1 ms; rounded down it
  // would be 0, and a caller looping until a deadline would never reach it.
  const auto ms =
      static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(limit).count());
  waits_.push_back(ms);
  TakeArrivals();
  if (Ours(handle) && (stream_ || !toRead_.empty())) {
    return;
  }
  // With the clock at 100 and a limit of 20, an arrival at 110 ends the wait there, while one at
  // 130 lets it run to 120 with nothing to read.
  const std::uint32_t end = clock_.timeGetTime() + ms;
  const bool arrives = Ours(handle) && !arrivals_.empty() && arrivals_.begin()->first <= end;
  const std::uint32_t until =
      arrives ? std::max(arrivals_.begin()->first, clock_.timeGetTime()) : end;
  clock_.Advance(until - clock_.timeGetTime());
  TakeArrivals();
}

PortWaitHandle FakeSerialPort::WaitHandle(PortHandle handle) {
  return watchable_ && Ours(handle) ? PortWaitHandle{.watchable = true, .native = kHandle}
                                    : PortWaitHandle{};
}

LineErrors FakeSerialPort::ReadLineErrors(PortHandle handle) {
  return Ours(handle) ? lineErrors_ : std::nullopt;
}

void FakeSerialPort::Close(PortHandle handle) {
  if (Ours(handle)) {
    // Unread bytes and the script are kept, so a later Open finds them again.
    open_ = false;
  }
}

}  // namespace korvel::test
