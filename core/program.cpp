#include "core/program.h"

#include <utility>

#include "core/operations.h"
#include "platform/registry.h"

namespace korvel {
namespace {

std::filesystem::path RegistryFileOf(const ProgramParts& parts) {
  return parts.registryFile.empty() ? DefaultRegistryFile() : parts.registryFile;
}

std::unique_ptr<Clock> ClockOf(ProgramParts& parts) {
  return parts.clock ? std::move(parts.clock) : MakeSystemClock();
}

std::unique_ptr<SerialPortBackend> BackendOf(ProgramParts& parts, const PortMap& map) {
  if (parts.backend)
    return std::move(parts.backend);
  std::unique_ptr<SerialPortBackend> system = MakeSerialPortBackend(map, std::move(parts.stop));
  return parts.wrapBackend ? parts.wrapBackend(std::move(system)) : std::move(system);
}

std::unique_ptr<Tone> ToneOf(ProgramParts& parts) {
  return parts.tone ? std::move(parts.tone) : MakeSystemTone();
}

// The windows' line on standard error; other faces give their own reporter.
SettingsReporter ReporterOf(const ProgramParts& parts, SettingsReporter& given) {
  if (given)
    return std::move(given);
  return [trace = parts.trace.value_or(Trace::FromEnvironment())](const std::string& warning) {
    trace.Notice("korvel-tools: " + warning);
  };
}

std::filesystem::path JournalFolderOf(const ProgramParts& parts) {
  return parts.journalFolder.empty() ? DefaultJournalFolder() : parts.journalFolder;
}

}  // namespace

Program::Program(ProgramParts parts)
    : registryFile_(RegistryFileOf(parts)),
      clock_(ClockOf(parts)),
      portMap_(registryFile_, std::move(parts.portStandIn)),
      backend_(BackendOf(parts, portMap_)),
      link_(*backend_, *clock_, parts.trace.value_or(Trace::FromEnvironment())),
      tone_(ToneOf(parts)),
      settingsReporter_(ReporterOf(parts, parts.settingsReporter)),
      face_(std::move(parts.face)),
      journalFolder_(JournalFolderOf(parts)),
      journalReporter_(ReporterOf(parts, parts.journalReporter)) {}

void Program::LoadSettings() {
  const SettingsResult loaded = korvel::LoadSettings(registryFile_, ToolSettings, LanguageIndex);
  if (!loaded.Done())
    settingsReporter_(SettingsWarning(SettingsStep::Load, loaded));
  JournalOn = LoadJournalSetting(registryFile_);
}

SettingsResult Program::SaveLanguageFlag() {
  SettingsResult result = korvel::SaveLanguageFlag(registryFile_, ToolSettings);
  NoteSave(result);
  return result;
}

void Program::NoteSave(const SettingsResult& result) {
  if (!result.Done())
    settingsReporter_(SettingsWarning(SettingsStep::Save, result));
}

Workbench Program::workbench() {
  return Workbench{.link = link_,
                   .clock = *clock_,
                   .tone = *tone_,
                   .registryFile = registryFile_,
                   .portMap = &portMap_};
}

void Program::NoteJournalWrite(const JournalWrite& write) {
  if (!write.Done())
    journalReporter_("warning: the journal was not written: " + write.problem);
}

}  // namespace korvel
