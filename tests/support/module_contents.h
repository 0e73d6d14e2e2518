// Simulated modules' contents and faults, each with one thing set.
#pragma once

#include <string>
#include <vector>

#include "tools/module_sim/module_responder.h"

namespace korvel::test {

sim::ModuleContent ContentAt(const std::string& setting);
sim::ModuleContent ContentWithCard(const std::string& card);
sim::Faults Silent();
sim::Faults Unanswered(std::vector<std::string> commands);
sim::Faults ProbeReplyOf(int length);
// Every reply in pieces, so the tool pumps while it waits and a WindowWatch looks.
sim::Faults InPieces();

}  // namespace korvel::test
