// One run of korvel-cli: the program, its ports, the options and where results go.
// The subcommands, each giving the exit status.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/failure.h"
#include "core/json.h"
#include "core/operation_request.h"
#include "core/operation_result.h"
#include "core/operation_texts.h"
#include "core/port_finding.h"
#include "core/port_watch.h"
#include "core/program.h"
#include "platform/tone.h"

namespace korvel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Stopped by SIGINT or SIGTERM, as a shell reports a program that Ctrl-C ended (128 + 2).
inline constexpr int kExitInterrupted = 130;

// What the journal calls this face.
inline constexpr char kFaceName[] = "cli";

struct Session {
  Program& program;
  PortWatch& ports;
  const Options& options;
  std::ostream& out;
  std::ostream& err;
  // Set from the SIGINT and SIGTERM handler; the operations ask it at their safe points.
  const volatile std::sig_atomic_t& interrupted;
  // The last operation ended at such a stop.
  bool stopped = false;
  // The serial number of the last "S01" reply of this run, the required module's or not.
  std::string answeredSerial;
  // What each port showed to the last operation that found no module there (its presence
  // checks failed): a failure says it after its message.
  std::vector<PortFinding> findings;

  // A request for the program's module, as the command aims it: the module --serial names
  // required, and Ctrl-C stopping it.
  OperationRequest Request() const;
  // What an operation did, noted for the failure and the result to come.
  OperationResult Ran(std::optional<OperationResult> result);
  // The panels' texts of the operations to come, in the run's language.
  PanelTexts Texts() const { return PanelTexts(program.MessageCatalogue, program.LanguageIndex); }

  // Catalogue bytes in the run's language as UTF-8.
  std::string Utf8(const std::string& bytes) const;
  // One line on standard error, "korvel-cli: " first.
  void Complain(const std::string& line) const;
  // The start of every JSON result: the command's name and whether it succeeded.
  JsonObject Result(bool ok) const;
  // A result line: the JSON object with --json, otherwise the text lines.
  void Print(const JsonObject& json, const std::vector<std::string>& lines) const;
  // The refusals of `port`, or of every port but those without a device.
  std::vector<std::string> RefusalLines(std::optional<std::int32_t> port) const;
  // Complains "no module remembered" unless the settings name a port.
  bool Remembered() const;
  // A failure in the form every failure takes (cli/failure.h), then what each port showed
  // (findings: a line for each but those without a device, then how many those are, and
  // with --json the object's "ports"); status 1. After an operation a stop ended, whatever
  // it left explains nothing: the failure is Interrupted() instead.
  int Fail(const Failure& failure) const;
  // The findings' fields for each port, in the run's language.
  std::vector<JsonObject> FindingsJson(const std::vector<PortFinding>& ports) const;
  // `lines` then `message`.
  int Fail(const std::vector<std::string>& lines, const std::string& message) const {
    return Fail(Failure{.lines = lines, .message = message});
  }
  // "interrupted" in that form; status 130.
  int Interrupted() const;
};

// The failure as the user meets it: the refusals of `port` (none: of any port) that explain
// it, or the other module that answered, what escaped the operation, and its own message (the
// last `texts` said); status 1.
int ReportFailure(const Session& session, const PanelTexts& texts, const OperationResult& result,
                  std::optional<std::int32_t> port);

}  // namespace korvel::cli
