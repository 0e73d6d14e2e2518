// The program-wide objects: one Program per run, created before the application
// object (the catalogue must exist first) and outliving the main window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue.h"
#include "core/settings.h"
#include "link/module_link.h"
#include "link/trace.h"
#include "platform/clock.h"
#include "platform/journal_file.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "platform/tone.h"

namespace korvel {

struct Workbench;

// Where a face hears of settings that were not read or not saved: a SettingsWarning line.
using SettingsReporter = std::function<void(const std::string& warning)>;

// Puts a face's own layer around the system's serial backend.
using BackendWrapper =
    std::function<std::unique_ptr<SerialPortBackend>(std::unique_ptr<SerialPortBackend>)>;

// What a Program is built from. Every part left empty is the system's own.
struct ProgramParts {
  std::filesystem::path registryFile;          // empty: DefaultRegistryFile()
  std::unique_ptr<Clock> clock;                // null: MakeSystemClock()
  std::unique_ptr<SerialPortBackend> backend;  // null: MakeSerialPortBackend()
  std::unique_ptr<Tone> tone;                  // null: MakeSystemTone()
  std::optional<Trace> trace;                  // none: Trace::FromEnvironment()
  SettingsReporter settingsReporter;  // null: "korvel-tools: " and the line, as a trace notice
  // The face that runs the operations, as the journal names it ("window", "win32", "cli");
  // empty: this program keeps no journal.
  std::string face;
  std::filesystem::path journalFolder;  // empty: DefaultJournalFolder()
  SettingsReporter journalReporter;     // null: as settingsReporter's own
  // What a face puts around the system's backend (korvel-cli: a watch of refusals); null:
  // nothing. Not used with a backend of the face's own.
  BackendWrapper wrapBackend;
  // Asked during the system backend's own long waits (a device server's connect and
  // answers), so a stop the face's user asks for ends them at once: korvel-cli's Ctrl-C, the
  // same stop its requests carry. None: they run to their bounds. Not used with a backend of
  // the face's own.
  StopRequest stop;
  // A port the face was given by its device (korvel-cli --device): in this program's port
  // map its number, or no number, stands for that device. None: the settings file's map.
  std::optional<PortId> portStandIn;
  // The ports of a backend of the face's own (simulated modules), by which the link resolves
  // each port before it opens it; null: the settings file's map (with portStandIn).
  std::unique_ptr<PortMap> portMap;
};

class Program {
 public:
  explicit Program(ProgramParts parts = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Program-wide state shared by the window and the operations.
  const korvel::MessageCatalogue MessageCatalogue;
  korvel::ToolSettings ToolSettings;
  std::int32_t LanguageIndex = 0;
  bool ModuleReady = false;
  bool CardReading = false;
  // The serial number, version and customer text of the module found last; only Scan
  // Module writes them, each as it shows it.
  std::string ModuleSerial;
  std::string ModuleVersion;
  std::string ModuleCustomer;
  // From an operation's first step until it is idle again: no other operation may start,
  // nor may the window close, however a press arrives.
  bool OperationRunning = false;

  // Whether finished operations go to the journal: the settings' Journal value, as
  // LoadSettings read it, and a face's own switch (korvel-cli --no-journal).
  bool JournalOn = true;

  // LoadSettings and SaveLanguageFlag on this program's file and fields; what was not done is
  // told to the settings reporter.
  void LoadSettings();
  SettingsResult SaveLanguageFlag();
  // A save that was not done is told to the settings reporter.
  void NoteSave(const SettingsResult& result);
  // A journal line not written is told to the journal reporter.
  void NoteJournalWrite(const JournalWrite& write);
  // True when this program journals its operations: a face named, and the journal on.
  bool Journaling() const { return !face_.empty() && JournalOn; }

  // Message `row` in the current language, as the catalogue stores it.
  const std::string& Message(int row) const { return MessageCatalogue.Message(row, LanguageIndex); }

  const std::filesystem::path& registryFile() const { return registryFile_; }
  const std::string& face() const { return face_; }
  const std::filesystem::path& journalFolder() const { return journalFolder_; }
  Clock& clock() { return *clock_; }
  const PortMap& portMap() const { return *portMap_; }
  SerialPortBackend& backend() { return *backend_; }
  ModuleLink& link() { return link_; }
  const ModuleLink& link() const { return link_; }
  Tone& tone() { return *tone_; }
  // What the operations on this program work with: its link, clock, tone, settings file and
  // port map.
  Workbench workbench();

 private:
  std::filesystem::path registryFile_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<PortMap> portMap_;
  std::unique_ptr<SerialPortBackend> backend_;
  ModuleLink link_;
  std::unique_ptr<Tone> tone_;
  SettingsReporter settingsReporter_;
  std::string face_;
  std::filesystem::path journalFolder_;
  SettingsReporter journalReporter_;
};

}  // namespace korvel
