// scan --all: COM1-COM16 at once, each port swept on a thread of its own by the core's
// sweep of one port (core/port_sweep.h). Nothing is remembered: the settings file is only read.
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/aim.h"
#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/session.h"
#include "core/journal.h"
#include "core/messages.h"
#include "core/port_sweep.h"
#include "core/utf8.h"

namespace korvel::cli {
namespace {

// How often the waiting main thread looks for Ctrl-C: a stop reaches the ports this soon,
// and looking costs nothing beside a sweep's seconds.
constexpr std::chrono::milliseconds kStopLook{20};

// What one port's thread needs; copied into it. The program is only read (its catalogue,
// language and journal's words) while every port's thread runs.
struct PortJob {
  PortSweepJob sweep;
  const Program* program;
};

// What the scan of one port left: catalogue bytes of the panels, the module's own bytes.
struct PortScan {
  std::int32_t port = 0;
  bool answered = false;  // "S01" was answered at some setting
  bool informed = false;  // and "V01" and "G06" too
  std::string setting;
  std::string serial;
  std::string version;
  std::string customer;
  std::string message;
  std::string serialLine;
  std::string versionLine;
  std::string customerLine;
  std::optional<PortRefusal> refusal;
  std::vector<std::string> errors;
  std::optional<JournalEntry> journal;  // the port's line, once a module answered there
  std::vector<PortFinding> findings;    // what the port showed
};

PortScan ScanOnePort(const PortJob& job) {
  PortScan scan;
  scan.port = job.sweep.port;
  PanelTexts texts(job.program->MessageCatalogue, job.program->LanguageIndex);
  PortSweepResult sweep = SweepPort(job.sweep, texts);
  const OperationResult& result = sweep.result;
  scan.answered = result.answered;
  scan.informed = result.answered && result.Succeeded();
  scan.setting = result.module.setting;
  scan.serial = result.serial;
  scan.version = result.version;
  scan.customer = result.customer;
  scan.message = texts.Text(InfoPanel::Message);
  scan.serialLine = texts.Text(InfoPanel::Serial);
  scan.versionLine = texts.Text(InfoPanel::Version);
  scan.customerLine = texts.Text(InfoPanel::Customer);
  scan.refusal = std::move(sweep.refusal);
  scan.errors = std::move(sweep.errors);
  scan.findings = result.findings;
  // Only a port that answered gets a line, and the waiting thread writes it.
  if (scan.answered)
    scan.journal = JournalEntryOf(*job.program, result);
  return scan;
}

// On a thread of its own; when no thread is to be had, on the waiting one when its turn comes.
std::future<PortScan> Start(const PortJob& job) {
  try {
    return std::async(std::launch::async, ScanOnePort, job);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, ScanOnePort, job);
  }
}

std::string DeviceOf(const Session& s, std::int32_t n) {
  try {
    return s.program.portMap().DevicePath(n);
  } catch (const std::exception&) {
    return {};  // an unreadable map names no device
  }
}

// Port n as the sweep tries it: the remembered setting alone while the lock box is checked.
ModulePlace ModuleOn(const Session& s, std::int32_t n) {
  const ToolSettings& settings = s.program.ToolSettings;
  return ModulePlace{
      .port = n, .setting = settings.ScanBaudRate, .settingNo = settings.ScanBaudRateNo};
}

// Every port started, then each waited for in port order; a stop asked for meanwhile
// reaches every port still at work.
std::vector<PortScan> ScanEveryPort(const Session& s) {
  std::atomic<bool> stop{false};
  const Trace trace = s.options.trace ? Trace(true) : Trace::FromEnvironment();
  std::vector<std::future<PortScan>> pending;
  for (std::int32_t n = kFirstPort; n <= kLastPort; ++n) {
    pending.push_back(Start(PortJob{.sweep = {.port = n,
                                              .device = DeviceOf(s, n),
                                              .registryFile = s.program.registryFile(),
                                              .module = ModuleOn(s, n),
                                              .locked = !s.options.noLock,
                                              .trace = trace,
                                              .stop = [&stop] { return stop.load(); }},
                                    .program = &s.program}));
  }
  std::vector<PortScan> scans;
  for (std::future<PortScan>& scan : pending) {
    while (scan.wait_for(kStopLook) == std::future_status::timeout) {
      if (s.interrupted)
        stop = true;
    }
    scans.push_back(scan.get());
  }
  return scans;
}

// One module: its block of lines, or its JSON object.
void PrintModule(const Session& s, const PortScan& scan) {
  JsonObject json = s.Result(scan.informed);
  AddModuleFields(s, json, scan.port, scan.setting, ModuleText(scan.serial));
  if (scan.version.empty())
    json.Null("version");
  else
    json.Text("version", ModuleText(scan.version));
  if (scan.customer.empty())
    json.Null("customer");
  else
    json.Text("customer", ModuleText(scan.customer));
  json.Text("message", s.Utf8(scan.message));
  for (const PortFinding& finding : scan.findings)
    AddFindingFields(json, finding, s.program.LanguageIndex);
  s.Print(json, {s.Utf8(scan.message), PortWithDevice(s, scan.port) + " " + scan.setting,
                 s.Utf8(scan.serialLine), s.Utf8(scan.versionLine), s.Utf8(scan.customerLine), ""});
}

// Why ports said nothing: those another program holds or this user may not open, and
// whatever escaped a port's scan.
std::vector<std::string> TroubleLines(const std::vector<PortScan>& scans) {
  std::vector<std::string> lines;
  for (const PortScan& scan : scans) {
    if (scan.refusal && scan.refusal->error.kind != PortErrorKind::NoDevice)
      lines.push_back(RefusalText(scan.port, *scan.refusal));
    for (const std::string& error : scan.errors)
      lines.push_back(PortId::Com(scan.port).ValueName() + ": " + error);
  }
  return lines;
}

int ReportNoModule(Session& s, const std::vector<PortScan>& scans) {
  std::vector<std::string> lines = TroubleLines(scans);
  s.findings.clear();
  for (const PortScan& scan : scans)
    s.findings.insert(s.findings.end(), scan.findings.begin(), scan.findings.end());
  if (!s.options.noLock)
    lines.push_back("only " + s.program.ToolSettings.ScanBaudRate +
                    " was tried (the remembered setting); 'korvel-cli scan --all --no-lock' "
                    "tries all twelve");
  return s.Fail(lines, s.Utf8(s.program.Message(msg::kModuleNotFind)));
}

// One line for each port that answered, in port order, once every port is given back.
void JournalAnsweredPorts(Session& s, const std::vector<PortScan>& scans) {
  if (!s.program.Journaling())
    return;
  for (const PortScan& scan : scans) {
    if (scan.journal)
      WriteJournal(s.program, *scan.journal);
  }
}

}  // namespace

int RunScanAll(Session& s) {
  const std::vector<PortScan> scans = ScanEveryPort(s);
  JournalAnsweredPorts(s, scans);
  // Stopped: every port has been given back; what was found so far is not the whole picture.
  if (s.interrupted != 0)
    return s.Interrupted();
  std::vector<std::int64_t> found;
  std::string names;
  for (const PortScan& scan : scans) {
    if (!scan.answered)
      continue;
    found.push_back(scan.port);
    names += (names.empty() ? "" : ", ") + PortName(s, scan.port);
  }
  if (found.empty())
    return ReportNoModule(s, scans);
  for (const std::string& line : TroubleLines(scans))
    s.Complain(line);
  for (const PortScan& scan : scans) {
    if (scan.answered)
      PrintModule(s, scan);
  }
  JsonObject summary = s.Result(true);
  summary.Bool("all", true).Number("found", static_cast<std::int64_t>(found.size()));
  summary.Numbers("ports", found);
  s.Print(summary, {"Found " + std::to_string(found.size()) +
                    (found.size() == 1 ? " module (" : " modules (") + names +
                    "); the remembered port and setting stay as they were"});
  return kExitOk;
}

}  // namespace korvel::cli
