#include "cli/run.h"

#include <exception>
#include <memory>

#include "cli/aim.h"
#include "cli/option_table.h"
#include "cli/session.h"
#include "core/terminal_text.h"
#include "core/operations.h"
#include "core/settings.h"
#include "core/start_up.h"
#include "core/utf8.h"
#include "link/module_link.h"
#include "platform/registry.h"

namespace korvel::cli {
namespace {

int Dispatch(Session& session) {
  const CommandRow* command = CommandRowOf(session.options.command);
  return command ? command->run(session) : kExitUsage;
}

int RunProgram(const Options& options, std::ostream& out, std::ostream& err,
               const volatile std::sig_atomic_t& interrupted) {
  // The same file and port map as the window's, with --device standing for its port.
  PortWatch* watch = nullptr;
  ProgramParts parts;
  parts.registryFile = DefaultRegistryFile();
  parts.wrapBackend = Watching(watch);
  parts.portStandIn = PortStandIn(options);
  parts.tone = std::make_unique<SilentTone>();
  // Ctrl-C also ends a device server's connect or answers under way, not only the operation.
  parts.stop = [&interrupted] { return interrupted != 0; };
  parts.trace = options.trace ? Trace(true) : Trace::FromEnvironment();
  // Settings not read or not saved, and journal lines not written, are said on standard
  // error; the command goes on.
  parts.settingsReporter = [&err](const std::string& warning) {
    err << "korvel-cli: " << TerminalText(warning) << std::endl;
  };
  parts.journalReporter = parts.settingsReporter;
  Program program(FaceParts(std::move(parts), kFaceName));
  // One read of the map for the whole command, as the window reads it once per operation:
  // a large settings file is not parsed again for every port.
  const PortMapSnapshot mapRead(program.portMap());
  program.LoadSettings();
  if (options.noJournal)
    program.JournalOn = false;
  if (options.language)
    program.LanguageIndex = *options.language;
  // The remembered port stands for the window's scan in the same run; the operations'
  // own presence check still guards every command.
  program.ModuleReady = program.ToolSettings.ScanCommNo > 0;
  Session session{.program = program,
                  .ports = *watch,
                  .options = options,
                  .out = out,
                  .err = err,
                  .interrupted = interrupted,
                  .stopped = false,
                  .answeredSerial = {},
                  .findings = {}};
  return Dispatch(session);
}

}  // namespace

std::string Session::Utf8(const std::string& bytes) const {
  return ToUtf8(bytes, program.LanguageIndex);
}

OperationRequest Session::Request() const {
  OperationRequest request = RequestOf(program);
  request.requiredSerial = options.serial;
  request.knownSerial = answeredSerial;
  request.stopRequested = [&stop = interrupted] { return stop != 0; };
  return request;
}

OperationResult Session::Ran(std::optional<OperationResult> result) {
  // The program's operations never overlap here: each runs.
  OperationResult ran = result ? std::move(*result) : OperationResult{};
  stopped = ran.stopped;
  if (ran.answered)
    answeredSerial = ran.answeredSerial;
  // A scan's failure after its module answered says why on its own (incomplete among them);
  // another operation's only when its presence check failed.
  const bool scanFailed = ran.kind == OperationKind::Scan && !ran.Succeeded();
  findings = scanFailed || !ran.answered ? ran.findings : std::vector<PortFinding>{};
  return ran;
}

void Session::Complain(const std::string& line) const {
  err << "korvel-cli: " << TerminalText(line) << std::endl;
}

JsonObject Session::Result(bool ok) const {
  return ResultObject(CommandText(options.command), ok);
}

void Session::Print(const JsonObject& json, const std::vector<std::string>& lines) const {
  if (options.json) {
    out << json.Str() << std::endl;
    return;
  }
  for (const std::string& line : lines)
    out << TerminalText(line) << '\n';
  out << std::flush;
}

std::vector<std::string> Session::RefusalLines(std::optional<std::int32_t> n) const {
  std::vector<std::string> lines;
  if (n) {
    const auto refusal = ports.refusals().find(*n);
    if (refusal != ports.refusals().end())
      lines.push_back(RefusalText(*n, refusal->second));
    return lines;
  }
  for (std::int32_t port = kFirstPort; port <= kLastPort; ++port) {
    const auto refusal = ports.refusals().find(port);
    if (refusal != ports.refusals().end() && refusal->second.error.kind != PortErrorKind::NoDevice)
      lines.push_back(RefusalText(port, refusal->second));
  }
  return lines;
}

bool Session::Remembered() const {
  if (program.ToolSettings.ScanCommNo > 0)
    return true;
  Fail({},
       "no module remembered; run 'korvel-cli scan' first, or name the module's port with "
       "--port");
  return false;
}

std::vector<JsonObject> Session::FindingsJson(const std::vector<PortFinding>& ports) const {
  return korvel::FindingsJson(ports, program.LanguageIndex);
}

int Session::Fail(const Failure& failure) const {
  if (stopped)
    return Interrupted();
  if (findings.empty()) {
    PrintFailure(failure, CommandText(options.command), options.json, out, err);
    return kExitFailed;
  }
  Failure withPorts = failure;
  withPorts.more = [this, more = failure.more](JsonObject& json) {
    if (more)
      more(json);
    json.Objects("ports", FindingsJson(findings));
  };
  PrintFailure(withPorts, CommandText(options.command), options.json, out, err);
  const FindingsSummary summary = Summarise(findings);
  for (const PortFinding& finding : summary.shown) {
    const std::string name = finding.port > 0 ? PortName(*this, finding.port) : finding.device;
    Complain(Utf8(FindingLine(finding, name, program.LanguageIndex)));
  }
  if (summary.missing > 0)
    Complain(MissingLine(summary.missing));
  return kExitFailed;
}

int Session::Interrupted() const {
  PrintFailure({.message = "interrupted"}, CommandText(options.command), options.json, out, err);
  return kExitInterrupted;
}

// The failure as the user meets it: the port refusals that explain it, or the module that
// answered in the required one's place, then the operation's own message; status 1.
int ReportFailure(const Session& s, const PanelTexts& texts, const OperationResult& result,
                  std::optional<std::int32_t> port) {
  std::vector<std::string> lines;
  if (WrongModule(s) && port)
    lines.push_back(WrongModuleText(s, *port));
  else
    lines = s.RefusalLines(port);
  if (!result.error.empty())
    lines.push_back(result.error);
  return s.Fail(lines, s.Utf8(texts.Text(InfoPanel::Message)));
}

int Run(const Options& options, std::ostream& out, std::ostream& err,
        const volatile std::sig_atomic_t& interrupted) {
  std::string error = "unexpected error";
  try {
    return RunProgram(options, out, err, interrupted);
  } catch (const std::exception& raised) {
    error = raised.what();
  } catch (...) {
  }
  PrintFailure({.message = error, .asTyped = true}, CommandText(options.command), options.json, out,
               err);
  return kExitFailed;
}

}  // namespace korvel::cli
