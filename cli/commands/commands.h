// The commands of korvel-cli, one file each in this folder; each gives the exit status.
// The option table (cli/option_table.cpp) names them.
#pragma once

namespace korvel::cli {

struct Session;

int RunPorts(Session& session);
int RunScan(Session& session);
// scan --all: every port at once, each module found reported, none remembered.
int RunScanAll(Session& session);
int RunInfo(Session& session);
int RunSetBaud(Session& session);
int RunClear(Session& session);
int RunReadCards(Session& session);
// check: presence checks on one port in doubt, timed and counted.
int RunCheck(Session& session);
// journal: the journal's lines, as stored or as CSV.
int RunJournal(Session& session);

}  // namespace korvel::cli
