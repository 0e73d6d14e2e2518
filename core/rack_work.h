// The rack's operations, each on its port's own worker thread: Find all sweeps every port at
// once (the sweep of korvel-cli scan --all, core/port_sweep.h), and set-baud, clear and the
// card loop run on each selected module side by side, each aimed by port, setting and serial
// number. What they tell reaches the face through a RackInbox, which the face empties on its
// own thread; nothing here waits on the face, and no port waits on another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "core/operation_events.h"
#include "core/operation_request.h"
#include "core/operations.h"
#include "core/rack.h"
#include "link/trace.h"

namespace korvel {

using RackMessage = std::variant<OperationEvent, PortSeen>;

// The messages of every port's worker for the face, in the order each port told them.
class RackInbox {
 public:
  // `wake` is called (on a worker's thread) when a message arrives in an empty inbox: the
  // face then takes them all on its own thread.
  explicit RackInbox(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

  void Post(RackMessage message);
  std::vector<RackMessage> Take();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<RackMessage> messages_;
};

// What the rack's operations read from the program's settings once, at their start: where
// the settings file is (the port map; nothing is ever saved to it) and the remembered setting
// a locked sweep tries.
struct RackSetup {
  std::filesystem::path registryFile;
  ModulePlace remembered;
  Trace trace{false};
};

// One port's worker: one operation at a time on a thread of its own, stopped at its next
// safe point by Stop().
class PortWorker {
 public:
  using Job = std::function<void(const std::function<bool()>& stop)>;

  PortWorker() = default;
  ~PortWorker();
  PortWorker(const PortWorker&) = delete;
  PortWorker& operator=(const PortWorker&) = delete;

  // False, starting nothing, while an operation runs here.
  bool Start(Job job);
  void Stop() { stop_ = true; }
  bool Running() const { return running_; }
  // Stops and waits for the thread.
  void Finish();

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};

class RackWork {
 public:
  RackWork(RackSetup setup, RackInbox& inbox) : setup_(std::move(setup)), inbox_(inbox) {}
  ~RackWork() { Close(); }
  RackWork(const RackWork&) = delete;
  RackWork& operator=(const RackWork&) = delete;

  // Each port of `ports` swept at once, each with its device as the map names it now; with
  // `everySetting` all twelve settings, else the remembered one alone. Ports already at work
  // are passed over; the others' numbers are given back.
  std::vector<std::int32_t> FindAll(const std::vector<std::pair<std::int32_t, std::string>>& ports,
                                    bool everySetting);
  // A look at each port (opened and closed, nothing sent), told as a PortSeen.
  std::vector<std::int32_t> Look(const std::vector<std::pair<std::int32_t, std::string>>& ports);
  std::vector<std::int32_t> SetBaudRate(const std::vector<RackTarget>& targets,
                                        std::int32_t settingIndex);
  std::vector<std::int32_t> Clear(const std::vector<RackTarget>& targets);
  // A card loop on each module, until Stop.
  std::vector<std::int32_t> ReadCards(const std::vector<RackTarget>& targets);

  // Every operation under way ends at its next safe point.
  void Stop();
  bool Working(std::int32_t port) const;
  bool AnyWorking() const;
  // Stops every operation and waits until each has given its port back.
  void Close();

 private:
  using Operation = std::function<OperationResult(Workbench& bench, OperationRequest common,
                                                  OperationObserver& observer)>;
  std::vector<std::int32_t> OnEach(const std::vector<RackTarget>& targets, Operation operation);
  bool StartOn(std::int32_t port, PortWorker::Job job);

  RackSetup setup_;
  RackInbox& inbox_;
  std::map<std::int32_t, std::unique_ptr<PortWorker>> workers_;
};

}  // namespace korvel
