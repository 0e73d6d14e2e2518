/*
 * Builds the program-wide objects from the parts a face supplies, with the system's own in place
 * of those left empty, and loads and saves the settings. The small helpers each choose between a
 * given part and its default, and the constructor runs them in the order the members are declared.
 * Settings and journal failures do not throw here: they go to the two reporters as a line of text.
 */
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

std::unique_ptr<SerialPortBackend> BackendOf(ProgramParts& parts) {
  if (parts.backend)
    return std::move(parts.backend);
  // The stop is handed over here alone, so a backend given by the face returns above without it.
  std::unique_ptr<SerialPortBackend> system = MakeSerialPortBackend(std::move(parts.stop));
  return parts.wrapBackend ? parts.wrapBackend(std::move(system)) : std::move(system);
}

std::unique_ptr<PortMap> PortMapOf(ProgramParts& parts, const std::filesystem::path& file) {
  if (parts.portMap)
    return std::move(parts.portMap);
  return std::make_unique<RegistryPortMap>(file, std::move(parts.portStandIn));
}

std::unique_ptr<Tone> ToneOf(ProgramParts& parts) {
  return parts.tone ? std::move(parts.tone) : MakeSystemTone();
}

// The windows' line on standard error; other faces give their own reporter.
SettingsReporter ReporterOf(const ProgramParts& parts, SettingsReporter& given) {
  if (given)
    return std::move(given);
  // The trace is held by value, because the reporter outlives the `parts` it was made from.
  return [trace = parts.trace.value_or(Trace::FromEnvironment())](const std::string& warning) {
    trace.Notice("korvel-tools: " + warning);
  };
}

std::filesystem::path JournalFolderOf(const ProgramParts& parts) {
  return parts.journalFolder.empty() ? DefaultJournalFolder() : parts.journalFolder;
}

}  // namespace

// The helpers move pieces out of `parts`, and later members use earlier ones: portMap_ needs
// registryFile_, and link_ needs backend_, portMap_ and clock_. Reordering the members in the
// class would hand over objects not yet built.
Program::Program(ProgramParts parts)
    : registryFile_(RegistryFileOf(parts)),
      clock_(ClockOf(parts)),
      portMap_(PortMapOf(parts, registryFile_)),
      backend_(BackendOf(parts)),
      link_(*backend_, *portMap_, *clock_, parts.trace.value_or(Trace::FromEnvironment())),
      tone_(ToneOf(parts)),
      settingsReporter_(ReporterOf(parts, parts.settingsReporter)),
      face_(std::move(parts.face)),
      journalFolder_(JournalFolderOf(parts)),
      journalReporter_(ReporterOf(parts, parts.journalReporter)) {}

void Program::LoadSettings() {
  // Qualified, since the member of the same name hides the free function.
  const SettingsResult loaded = korvel::LoadSettings(registryFile_, ToolSettings, LanguageIndex);
  if (!loaded)
    settingsReporter_(SettingsWarning(SettingsStep::Load, loaded.error()));
  // Read whether or not the load above succeeded, and it overwrites JournalOn, so a face's own
  // switch must be applied after this call.
  JournalOn = LoadJournalSetting(registryFile_);
}

SettingsResult Program::SaveLanguageFlag() {
  SettingsResult result = korvel::SaveLanguageFlag(registryFile_, ToolSettings);
  NoteSave(result);
  return result;
}

void Program::NoteSave(const SettingsResult& result) {
  if (!result)
    settingsReporter_(SettingsWarning(SettingsStep::Save, result.error()));
}

Workbench Program::workbench() {
  return Workbench{.link = link_, .clock = *clock_, .tone = *tone_, .registryFile = registryFile_};
}

void Program::NoteJournalWrite(const JournalWrite& write) {
  if (!write)
    journalReporter_("warning: the journal was not written: " + write.error().problem);
}

}  // namespace korvel
