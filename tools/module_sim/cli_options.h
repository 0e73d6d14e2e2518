// Command line of korvel-module-sim.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/module_sim/module_responder.h"

namespace korvel::sim {

struct CliOptions {
  bool help = false;
  ModuleContent content;
  Faults faults;
  std::optional<std::string> registerAs;  // "COM5": port map entry to write
  bool unregister = false;                // write "" back to it on exit
  std::optional<std::filesystem::path> registryFile;
};

// The arguments after the program name; nullopt and a message in `error` for
// an unknown option, a missing or bad value.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& error);

std::string CliUsage();
// Every option the command line takes, "--help" and all.
std::vector<std::string_view> OptionNames();

// "COM1" .. "COM16" (any case) as the port map's value name; nullopt otherwise.
std::optional<std::string> PortValueName(std::string_view text);

}  // namespace korvel::sim
