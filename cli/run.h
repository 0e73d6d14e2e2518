// korvel-cli's work once its arguments are read: the Program over the settings file and
// the system's ports, and the chosen subcommand on it.
#pragma once

#include <csignal>
#include <ostream>

#include "cli/arguments.h"

namespace korvel::cli {

// Runs `options.command`; gives the exit status (0, 1, 2, or 130 once `interrupted` is set).
int Run(const Options& options, std::ostream& out, std::ostream& err,
        const volatile std::sig_atomic_t& interrupted);

}  // namespace korvel::cli
