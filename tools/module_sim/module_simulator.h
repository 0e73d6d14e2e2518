// A simulated KORVEL module on a pseudo-terminal, answering the tool's command
// frames from its own thread. Used in-process by tests and by korvel-module-sim.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/fds/pty.h"
#include "tools/module_sim/line_setting.h"
#include "tools/module_sim/module_responder.h"

namespace korvel::sim {

// A reply in pieces goes out as this many parts, this far apart: well inside
// the tool's 250 ms reply window, yet far longer than its 1 ms idle read.
inline constexpr int kPieceCount = 3;
inline constexpr std::chrono::milliseconds kPieceGap{30};

struct ReceivedFrame {
  std::vector<std::uint8_t> bytes;               // lead byte to CR
  std::chrono::steady_clock::time_point crTime;  // when its CR was read
  std::optional<LineSetting> toolSetting;        // the pty's setting at that moment
  bool checksumOk = false;
  bool answered = false;
};

class ModuleSimulator {
 public:
  // Creates the pty (slave raw at once) and starts answering. Gives nullptr and
  // a reason in `error` when the setting or content is invalid or no pty is had.
  static std::unique_ptr<ModuleSimulator> Start(ModuleContent content, Faults faults,
                                                std::string& error);
  static std::unique_ptr<ModuleSimulator> Start(ModuleContent content = {}, Faults faults = {});

  ~ModuleSimulator();  // stops the thread, closes every fd
  ModuleSimulator(const ModuleSimulator&) = delete;
  ModuleSimulator& operator=(const ModuleSimulator&) = delete;

  // The slave device, e.g. "/dev/pts/7", for the tool to open.
  const std::string& DevicePath() const { return devicePath_; }

  // The module's own line setting; changes after an answered "E01x".
  LineSetting Setting() const;
  // The setting the tool applied to the pty, read now; nullopt for a
  // non-standard speed.
  std::optional<LineSetting> ToolSetting() const;
  std::string CustomerText() const;

  // Takes effect from the next frame; resets the attempt count of answerFrom.
  void SetFaults(Faults faults);
  Faults GetFaults() const;
  // A card on the reader (its id) or none.
  void SetCard(std::optional<std::string> card);

  // Every frame received so far, oldest first.
  std::vector<ReceivedFrame> Frames() const;
  // Every byte received so far, inside frames or not (counting from ClearFrames).
  std::size_t BytesReceived() const;
  void ClearFrames();
  // Waits until at least `count` frames are recorded (counting from ClearFrames).
  bool WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;

  // Sends raw bytes toward the tool; gives true once they are in the pty, false
  // when unplugged or not written within `timeout` (they then stay queued).
  bool InjectBytes(std::string_view bytes,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

  // Closes the master as a vanished adapter would: the tool's fd then sees
  // hangup/EIO. Returns once the master is closed.
  void Unplug();
  bool Unplugged() const;

  // The processor time its thread has taken, so that a measure of the tool in the same
  // process can leave it out.
  std::chrono::nanoseconds ProcessorTime() const;

 private:
  struct Output {
    std::chrono::steady_clock::time_point due;
    std::vector<std::uint8_t> bytes;
    std::optional<LineSetting> switchTo;  // made once these bytes are written
    bool injected = false;
  };

  ModuleSimulator(ModuleResponder responder, Pty pty, UniqueFd wake);

  void Run();
  int PollTimeoutMs(std::chrono::steady_clock::time_point now) const;
  void ReadFromTool();
  void HandleFrame(std::vector<std::uint8_t> frame);
  // Puts `output` among those to write, after every one due no later than it.
  void Enqueue(Output output);
  void QueueReply(std::vector<std::uint8_t> reply, std::optional<LineSetting> switchTo);
  void WriteDue(std::chrono::steady_clock::time_point now);
  void WriteStream();
  bool WriteSome(std::vector<std::uint8_t>& bytes);
  void HandleRequests();
  void Wake() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ModuleResponder responder_;
  CommandAssembler assembler_;  // thread only
  std::vector<ReceivedFrame> frames_;
  std::size_t bytesReceived_ = 0;
  std::deque<Output> outputs_;
  std::uint64_t injectedQueued_ = 0;   // injections handed in so far
  std::uint64_t injectedWritten_ = 0;  // of those, written to the pty
  bool writeBlocked_ = false;          // the pty is full; wait for POLLOUT
  bool stopRequested_ = false;
  bool unplugRequested_ = false;
  bool unplugged_ = false;

  UniqueFd master_;  // used by the thread alone; closed by it on unplug
  UniqueFd slave_;   // held for the whole life so the tool's close never hangs the pty up
  UniqueFd wake_;    // eventfd that wakes the thread for requests
  std::string devicePath_;
  std::thread thread_;
};

}  // namespace korvel::sim
