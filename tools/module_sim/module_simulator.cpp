/*
 * Answers the tool on a pseudo-terminal from a thread of its own. Start checks the content, opens
 * the pty and builds the object; Run then loops over poll, reads the tool's bytes, assembles them
 * into frames, asks the responder for an answer and writes what is due from a queue ordered by
 * time. Calls from other threads change the shared state under one mutex and, where the thread
 * must act at once, wake it through an eventfd. The master is read, written and closed by the
 * thread alone, so polling and reading it need no lock.
 */
#include "tools/module_sim/module_simulator.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/system_error.h"

namespace korvel::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Stream fault: bytes that are neither a reply lead nor CR, so no frame completes.
constexpr std::uint8_t kStreamByte = 0x55;
constexpr std::size_t kStreamChunk = 256;
constexpr std::size_t kReadChunk = 512;

// Any byte but those that start or end a frame (the leads and CR): a module may send control
// characters in its texts, and the tool must show them harmlessly.
bool ValidText(const std::string& text) {
  constexpr std::string_view kFraming = "\x09\x0A\x0D\x0F";
  return std::none_of(text.begin(), text.end(),
                      [&](char c) { return kFraming.find(c) != std::string_view::npos; });
}

std::optional<std::string> ContentError(const ModuleContent& content) {
  for (const std::string* text : {&content.serial, &content.versionText, &content.customerText}) {
    if (!ValidText(*text)) {
      return "module texts must not hold a frame's lead bytes or CR";
    }
  }
  if (content.card && !ValidText(*content.card)) {
    return "card id must not hold a frame's lead bytes or CR";
  }
  return std::nullopt;
}

}  // namespace

// Content is checked before the pty and the eventfd exist; on a later failure their owners close
// what was opened.
std::unique_ptr<ModuleSimulator> ModuleSimulator::Start(ModuleContent content, Faults faults,
                                                        std::string& error) {
  const auto setting = ParseModuleSetting(content.setting);
  if (!setting) {
    error = "not a line setting: " + content.setting;
    return nullptr;
  }
  if (const auto problem = ContentError(content)) {
    error = *problem;
    return nullptr;
  }
  auto pty = OpenPty(error);
  if (!pty) {
    return nullptr;
  }
  UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) {
    error = "eventfd: " + SystemErrorMessage(errno);
    return nullptr;
  }
  ModuleResponder responder(std::move(content), *setting, std::move(faults));
  return std::unique_ptr<ModuleSimulator>(
      new ModuleSimulator(std::move(responder), std::move(*pty), std::move(wake)));
}

std::unique_ptr<ModuleSimulator> ModuleSimulator::Start(ModuleContent content, Faults faults) {
  std::string error;
  return Start(std::move(content), std::move(faults), error);
}

// thread_ is declared last and so initialised last: Run finds the members it uses already built. A
// member declared after it could be used before it exists.
ModuleSimulator::ModuleSimulator(ModuleResponder responder, Pty pty, UniqueFd wake)
    : responder_(std::move(responder)),
      master_(std::move(pty.master)),
      slave_(std::move(pty.slave)),
      wake_(std::move(wake)),
      devicePath_(std::move(pty.path)),
      thread_([this] { Run(); }) {}

ModuleSimulator::~ModuleSimulator() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  Wake();
  // Joined without the mutex, since Run has to take it to see the stop request.
  thread_.join();
}

LineSetting ModuleSimulator::Setting() const {
  std::lock_guard lock(mutex_);
  return responder_.setting();
}

std::optional<LineSetting> ModuleSimulator::ToolSetting() const {
  termios attributes{};
  if (tcgetattr(slave_.get(), &attributes) != 0) {
    return std::nullopt;
  }
  return LineSettingFromTermios(attributes);
}

std::string ModuleSimulator::CustomerText() const {
  std::lock_guard lock(mutex_);
  return responder_.content().customerText;
}

// Replies already queued keep the delay and pieces they were given.
void ModuleSimulator::SetFaults(Faults faults) {
  {
    std::lock_guard lock(mutex_);
    responder_.SetFaults(std::move(faults));
  }
  Wake();  // the stream fault starts or stops at once
}

Faults ModuleSimulator::GetFaults() const {
  std::lock_guard lock(mutex_);
  return responder_.faults();
}

void ModuleSimulator::SetCard(std::optional<std::string> card) {
  std::lock_guard lock(mutex_);
  responder_.SetCard(std::move(card));
}

std::vector<ReceivedFrame> ModuleSimulator::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::size_t ModuleSimulator::BytesReceived() const {
  std::lock_guard lock(mutex_);
  return bytesReceived_;
}

void ModuleSimulator::ClearFrames() {
  std::lock_guard lock(mutex_);
  frames_.clear();
  bytesReceived_ = 0;
}

bool ModuleSimulator::WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

bool ModuleSimulator::InjectBytes(std::string_view bytes, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (unplugged_) {
    return false;
  }
  Enqueue(
      {Clock::now(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::nullopt, true});
  // The ticket is this injection's place in line. Injections are stamped and queued under the
  // lock, so they are written in ticket order: with tickets 1 and 2 waiting, injectedWritten_ at 1
  // releases just the first. An unplug clears the queue, so the wait must end on that too.
  const std::uint64_t ticket = ++injectedQueued_;
  Wake();
  return changed_.wait_for(lock, timeout, [&] {
    return injectedWritten_ >= ticket || unplugged_;
  }) && !unplugged_;
}

void ModuleSimulator::Unplug() {
  std::unique_lock lock(mutex_);
  // This only asks: the thread may be inside poll or read on the master, so it does the closing
  // itself. A second call finds unplugged_ set and returns at once.
  unplugRequested_ = true;
  Wake();
  changed_.wait(lock, [&] { return unplugged_; });
}

std::chrono::nanoseconds ModuleSimulator::ProcessorTime() const {
  clockid_t clock{};
  timespec used{};
  // native_handle() only names the thread; the standard just never made it const.
  if (::pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
      ::clock_gettime(clock, &used) != 0)
    return {};
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

bool ModuleSimulator::Unplugged() const {
  std::lock_guard lock(mutex_);
  return unplugged_;
}

// Wakes that pile up add into one eventfd count and cost the thread one turn. A write refused
// because the count is full loses nothing, as the eventfd is then readable anyway.
void ModuleSimulator::Wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

void ModuleSimulator::Run() {
  while (true) {
    // poll skips a negative descriptor, so after an unplug the loop still waits on the eventfd and
    // can be stopped.
    std::array<pollfd, 2> fds{{{wake_.get(), POLLIN, 0}, {-1, 0, 0}}};
    int timeout = -1;
    {
      std::lock_guard lock(mutex_);
      if (stopRequested_) {
        return;
      }
      HandleRequests();
      if (master_.valid()) {
        // POLLOUT is asked for only while blocked; a pty with room counts as writable, and poll
        // would return at once on every turn.
        fds[1] = {master_.get(), static_cast<short>(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0};
      }
      // A caller may queue bytes between here and poll; its Wake leaves the eventfd readable, so
      // this older timeout does not hold them up.
      timeout = PollTimeoutMs(Clock::now());
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno != EINTR) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // never spin on it
      }
      continue;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wake_.get(), &count, sizeof count);
    }
    if ((fds[1].revents & POLLOUT) != 0) {
      std::lock_guard lock(mutex_);
      writeBlocked_ = false;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadFromTool();
    }
    std::lock_guard lock(mutex_);
    WriteDue(Clock::now());
    WriteStream();
  }
}

// The caller holds the mutex. Queued outputs are dropped with the master, and the notify releases
// both Unplug and a waiting InjectBytes.
void ModuleSimulator::HandleRequests() {
  if (unplugRequested_ && !unplugged_) {
    master_.Reset();
    outputs_.clear();
    unplugged_ = true;
    changed_.notify_all();
  }
}

// -1 sets no time limit: an empty queue has nothing to wait for, and a blocked one is resumed by
// POLLOUT, not by the clock. A piece due in 1.2 ms gives 2.
int ModuleSimulator::PollTimeoutMs(Clock::time_point now) const {
  if (outputs_.empty() || writeBlocked_ || !master_.valid()) {
    return -1;
  }
  const auto wait = outputs_.front().due - now;
  if (wait <= Clock::duration::zero()) {
    return 0;
  }
  // Rounded up, so the thread never wakes just before a piece is due and spins.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void ModuleSimulator::ReadFromTool() {
  std::array<std::uint8_t, kReadChunk> buffer{};
  const ssize_t got = ::read(master_.get(), buffer.data(), buffer.size());
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
    return;
  }
  if (got <= 0) {
    std::lock_guard lock(mutex_);
    unplugRequested_ = true;  // the pty is gone; stop polling it
    HandleRequests();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    bytesReceived_ += static_cast<std::size_t>(got);
    // Queued before any reply these bytes bring; lost while the tool's side is full, as on
    // a real line, so a tool that writes and never reads cannot grow the queue.
    if (responder_.faults().echo && !writeBlocked_) {
      Enqueue({Clock::now(), std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got),
               std::nullopt, false});
    }
  }
  // One read may hold several frames or part of one; the assembler keeps the unfinished part for
  // the next read. The mutex must be free here, because HandleFrame takes it.
  for (ssize_t i = 0; i < got; ++i) {
    if (auto frame = assembler_.Step(buffer[static_cast<std::size_t>(i)])) {
      HandleFrame(std::move(*frame));
    }
  }
}

void ModuleSimulator::HandleFrame(std::vector<std::uint8_t> frame) {
  ReceivedFrame record;
  record.crTime = Clock::now();
  record.toolSetting = ToolSetting();
  std::lock_guard lock(mutex_);
  Answer answer = responder_.Respond(frame, record.toolSetting);
  record.bytes = std::move(frame);
  record.checksumOk = answer.checksumOk;
  // Says that a reply was chosen, not that it has left: a delay or a full pty can still hold it
  // back.
  record.answered = !answer.reply.empty();
  frames_.push_back(std::move(record));
  changed_.notify_all();
  if (!answer.reply.empty()) {
    QueueReply(std::move(answer.reply), answer.switchTo);
    WriteDue(Clock::now());  // the reply leaves as soon as the CR is in
  }
}

// Equal times keep their order of arrival: with dues 10, 20, 20, a new 20 goes last and a new 15
// second. A half-written entry stays in front, since its time has passed and new ones are due now
// or later.
void ModuleSimulator::Enqueue(Output output) {
  const auto at = std::upper_bound(outputs_.begin(), outputs_.end(), output.due,
                                   [](auto due, const Output& o) { return due < o.due; });
  outputs_.insert(at, std::move(output));
}

void ModuleSimulator::QueueReply(std::vector<std::uint8_t> reply,
                                 std::optional<LineSetting> switchTo) {
  const Faults& faults = responder_.faults();
  const auto first = Clock::now() + faults.delay;
  const int pieces = faults.pieces ? kPieceCount : 1;
  const std::size_t size = reply.size();
  for (int piece = 0; piece < pieces; ++piece) {
    // Both bounds come from the whole size, so rounding loses no byte: 10 bytes in 3 pieces split
    // as 0-3, 3-6 and 6-10, end excluded, due 0, 30 and 60 ms after `first`. The switch rides on
    // the last piece, so the old setting holds until the whole reply is written.
    const std::size_t begin = size * static_cast<std::size_t>(piece) / pieces;
    const std::size_t end = size * static_cast<std::size_t>(piece + 1) / pieces;
    Enqueue({first + kPieceGap * piece,
             std::vector<std::uint8_t>(reply.begin() + begin, reply.begin() + end),
             piece + 1 == pieces ? switchTo : std::nullopt, false});
  }
}

// The caller holds the mutex. A blocked output stays in front without the bytes already written,
// so the next call goes on where this one stopped; its switch or injection count waits until it is
// fully out.
void ModuleSimulator::WriteDue(Clock::time_point now) {
  while (!outputs_.empty() && !writeBlocked_ && master_.valid() && outputs_.front().due <= now) {
    Output& output = outputs_.front();
    if (!WriteSome(output.bytes)) {
      return;
    }
    if (output.switchTo) {
      responder_.SwitchSetting(*output.switchTo);
    }
    if (output.injected) {
      ++injectedWritten_;
      changed_.notify_all();
    }
    outputs_.pop_front();
  }
}

void ModuleSimulator::WriteStream() {
  // Queued outputs go first, even those not yet due, so the stream does not run between the pieces
  // of a reply.
  if (!responder_.faults().stream || writeBlocked_ || !master_.valid() || !outputs_.empty()) {
    return;
  }
  // Fill the pty: the tool then finds a byte at every read until the fault ends.
  std::vector<std::uint8_t> chunk(kStreamChunk, kStreamByte);
  // Success leaves the chunk empty, hence the refill; the loop ends when a write is refused.
  while (WriteSome(chunk)) {
    chunk.assign(kStreamChunk, kStreamByte);
  }
}

// A non-blocking write may take only part; on false, `bytes` keeps just the unwritten tail.
bool ModuleSimulator::WriteSome(std::vector<std::uint8_t>& bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      writeBlocked_ = true;  // full (EAGAIN) or failing: wait for POLLOUT, never spin
      return false;
    }
    bytes.erase(bytes.begin(), bytes.begin() + written);
  }
  return true;
}

}  // namespace korvel::sim
