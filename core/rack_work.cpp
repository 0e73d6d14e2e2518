/*
 * Runs the rack's operations, one thread per port, and reports to the face only through the inbox.
 * FindAll, Look and OnEach wrap their work in a job and give it to StartOn, which refuses a port
 * still at work; the ports that did start are returned. Inside a job the operation's events are
 * posted as they happen, and what the port itself was found to be is posted last. Jobs use
 * `setup_` and `inbox_` through `this`, so they must be over before the RackWork goes.
 */
#include "core/rack_work.h"

#include <exception>
#include <system_error>
#include <utility>

#include "core/operations.h"
#include "core/port_sweep.h"
#include "core/utf8.h"
#include "platform/network_port.h"
#include "platform/serial_devices.h"

namespace korvel {
namespace {

// Tells the face what an operation on one port tells, but each transaction: the rack shows
// none, and a card loop's turns would only fill the inbox.
class PostingObserver final : public OperationObserver {
 public:
  explicit PostingObserver(RackInbox& inbox) : inbox_(inbox) {}
  void OnEvent(const OperationEvent& event) override {
    if (!std::holds_alternative<event::Attempt>(event.what))
      inbox_.Post(event);
  }

 private:
  RackInbox& inbox_;
};

// What the port was found to be once its operation gave it back.
PortSeen SeenAfter(std::int32_t port, const std::string& device,
                   const std::optional<PortRefusal>& refusal) {
  // No refusal means the port opened, or that there was no device to open; the empty path tells
  // the two apart.
  if (!refusal)
    return PortSeen{.port = port,
                    .presence = device.empty() ? PortPresence::Missing : PortPresence::Free,
                    .holder = {}};
  switch (refusal->error.kind) {
    case PortErrorKind::NoDevice:
      return PortSeen{.port = port, .presence = PortPresence::Missing, .holder = {}};
    case PortErrorKind::Busy:
      // The holders are looked up on the worker's thread, after the port was refused. A network
      // address has no local device to be held, so its holder stays empty.
      return PortSeen{
          .port = port,
          .presence = PortPresence::Busy,
          .holder = IsNetworkAddress(device) ? std::string() : HolderNames(DeviceHolders(device))};
    default:
      return PortSeen{
          .port = port, .presence = PortPresence::Refused, .holder = PortErrorText(refusal->error)};
  }
}

// Whatever escaped an operation still ends it for the face.
void EndedWithError(RackInbox& inbox, std::int32_t port, std::optional<OperationKind> kind,
                    const std::string& error) {
  // Makes up the Ended event the operation did not send. `kind` may be none, when the caller does
  // not know which operation it ran.
  OperationResult result;
  result.kind = kind;
  result.module.port = port;
  result.success = false;
  result.error = error;
  inbox.Post(OperationEvent{.port = port, .what = event::Ended{.result = result}});
}

// The serial number goes in twice: as UTF-8 text to be required of the module, and as the raw
// bytes already known.
OperationRequest CommonOf(const RackTarget& target, const std::function<bool()>& stop) {
  return OperationRequest{
      .module = {.port = target.port, .setting = target.setting, .settingNo = target.settingNo},
      .ready = true,
      // Aimed by serial number: a module that changed places is never worked on.
      .requiredSerial = ToUtf8(target.serial, kModuleTextLanguage),
      .knownSerial = target.serial,
      .stopRequested = stop};
}

}  // namespace

// Wakes the face only when the inbox goes from empty to filled: five messages posted before a
// Take() cause one wake. The wake is called after the lock is released, so a wake that leads
// straight to Take() cannot deadlock.
void RackInbox::Post(RackMessage message) {
  bool wasEmpty = false;
  {
    const std::lock_guard lock(mutex_);
    wasEmpty = messages_.empty();
    messages_.push_back(std::move(message));
  }
  if (wasEmpty && wake_)
    wake_();
}

// Must empty the inbox completely, since the next wake comes only from a Post() that finds it
// empty.
std::vector<RackMessage> RackInbox::Take() {
  const std::lock_guard lock(mutex_);
  std::vector<RackMessage> taken(std::make_move_iterator(messages_.begin()),
                                 std::make_move_iterator(messages_.end()));
  messages_.clear();
  return taken;
}

// A std::thread destroyed while still joinable ends the program, so the worker is always joined
// first.
PortWorker::~PortWorker() {
  Finish();
}

// Meant for one calling thread: the check and the setting of `running_` are separate steps. False
// means the port is at work or the system gave no thread; the job has not run then.
bool PortWorker::Start(Job job) {
  if (running_)
    return false;
  if (thread_.joinable())
    thread_.join();  // the last operation is over; its thread only ends
  // Both flags are set before the thread exists. Clearing `stop_` inside the thread could wipe out
  // a Stop() that came just after Start().
  stop_ = false;
  running_ = true;
  try {
    thread_ = std::thread([this, job = std::move(job)] {
      job([this] { return stop_.load(); });
      // Falls only after the job has returned, so by then all its messages are in the inbox.
      running_ = false;
    });
  } catch (const std::system_error&) {
    running_ = false;
    return false;
  }
  return true;
}

// Waits for as long as the job takes to notice the stop. `stop_` stays set until the next Start()
// clears it.
void PortWorker::Finish() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

// A worker is made at its port's first job and kept for the later ones. `workers_` has no lock:
// the jobs never touch it, and the calls must come from one thread.
bool RackWork::StartOn(std::int32_t port, PortWorker::Job job) {
  std::unique_ptr<PortWorker>& worker = workers_[port];
  if (!worker)
    worker = std::make_unique<PortWorker>();
  return worker->Start(std::move(job));
}

std::vector<std::int32_t> RackWork::FindAll(
    const std::vector<std::pair<std::int32_t, std::string>>& ports, bool everySetting) {
  std::vector<std::int32_t> started;
  for (const auto& [port, device] : ports) {
    // The remembered setting is shared by all ports, while the port number is filled in for each.
    // The job holds its own copy of the sweep, because this one is gone when the loop moves on.
    PortSweepJob sweep{.port = port,
                       .device = device,
                       .registryFile = setup_.registryFile,
                       .module = setup_.remembered,
                       .locked = !everySetting,
                       .trace = setup_.trace,
                       .stop = {}};
    sweep.module.port = port;
    const bool began = StartOn(port, [this, sweep](const std::function<bool()>& stop) mutable {
      sweep.stop = stop;
      PostingObserver observer(inbox_);
      const PortSweepResult swept = SweepPort(sweep, observer);
      // Posted only for an error that the sweep's own result does not carry already; the first one
      // stands for the rest.
      if (!swept.errors.empty() && swept.result.error.empty())
        EndedWithError(inbox_, sweep.port, OperationKind::Scan, swept.errors.front());
      inbox_.Post(SeenAfter(sweep.port, sweep.device, swept.refusal));
    });
    if (began)
      started.push_back(port);
  }
  return started;
}

std::vector<std::int32_t> RackWork::Look(
    const std::vector<std::pair<std::int32_t, std::string>>& ports) {
  std::vector<std::int32_t> started;
  for (const auto& entry : ports) {
    // Copies the lambda can take (a structured binding cannot be captured before C++20's
    // later compilers).
    const std::int32_t port = entry.first;
    const std::string device = entry.second;
    const bool began = StartOn(port, [this, port, device](const std::function<bool()>& stop) {
      std::optional<PortRefusal> refusal;
      try {
        PortBench bench(port, device, setup_.registryFile, setup_.trace, stop);
        bench.Look();
        // The refusal is copied out because the bench ends with this block, before the port's
        // state is posted.
        refusal = bench.refusal();
      } catch (const std::exception&) {
        return;  // nothing known: the row stays as it was
      }
      inbox_.Post(SeenAfter(port, device, refusal));
    });
    if (began)
      started.push_back(port);
  }
  return started;
}

// Target and operation are copied into each job, which outlives this call and the caller's vector.
std::vector<std::int32_t> RackWork::OnEach(const std::vector<RackTarget>& targets,
                                           Operation operation) {
  std::vector<std::int32_t> started;
  for (const RackTarget& target : targets) {
    const bool began =
        StartOn(target.port, [this, target, operation](const std::function<bool()>& stop) {
          PostingObserver observer(inbox_);
          std::optional<PortRefusal> refusal;
          try {
            PortBench port(target.port, target.device, setup_.registryFile, setup_.trace, stop);
            Workbench bench = port.bench();
            operation(bench, CommonOf(target, stop), observer);
            refusal = port.refusal();
          } catch (const std::exception& error) {
            // This code serves several operations and cannot name the one that failed, so the kind
            // is none. RackSession::Journal drops only unanswered scans, so this event still gets
            // to the journal.
            EndedWithError(inbox_, target.port, std::nullopt, error.what());
          }
          inbox_.Post(SeenAfter(target.port, target.device, refusal));
        });
    if (began)
      started.push_back(target.port);
  }
  return started;
}

std::vector<std::int32_t> RackWork::SetBaudRate(const std::vector<RackTarget>& targets,
                                                std::int32_t settingIndex) {
  return OnEach(targets, [settingIndex](Workbench& bench, OperationRequest common,
                                        OperationObserver& observer) {
    // The namespace is needed: inside this member function the plain name would find
    // RackWork::SetBaudRate and not the free function.
    return korvel::SetBaudRate(
        bench, BaudRateRequest{.common = std::move(common), .settingIndex = settingIndex},
        observer);
  });
}

std::vector<std::int32_t> RackWork::Clear(const std::vector<RackTarget>& targets) {
  return OnEach(targets,
                [](Workbench& bench, OperationRequest common, OperationObserver& observer) {
                  return ClearCustomer(bench, common, observer);
                });
}

std::vector<std::int32_t> RackWork::ReadCards(const std::vector<RackTarget>& targets) {
  return OnEach(
      targets, [](Workbench& bench, OperationRequest common, OperationObserver& observer) {
        // The loop runs until the stop; a line that takes no more bytes ends it as failed.
        return korvel::ReadCards(
            bench,
            CardLoopRequest{.common = std::move(common), .keepReading = {}, .lineGoneFails = true},
            observer);
      });
}

// Only asks; it does not wait. A worker counts as running until its job has returned.
void RackWork::Stop() {
  for (auto& [port, worker] : workers_)
    worker->Stop();
}

// A port that never had a job has no worker and counts as idle.
bool RackWork::Working(std::int32_t port) const {
  const auto worker = workers_.find(port);
  return worker != workers_.end() && worker->second->Running();
}

bool RackWork::AnyWorking() const {
  for (const auto& [port, worker] : workers_) {
    if (worker->Running())
      return true;
  }
  return false;
}

// All are asked to stop before the first is waited for, so they wind down together: 16 loops that
// each need one second take about one second, not 16.
void RackWork::Close() {
  Stop();
  for (auto& [port, worker] : workers_)
    worker->Finish();
}

}  // namespace korvel
