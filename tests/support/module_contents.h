// Simulated modules' contents and faults, each with one thing set.
#pragma once

#include <chrono>
#include <cstdint>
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
// Every byte sent comes straight back, then the module answers: an RS-485 adapter without
// echo suppression.
sim::Faults Echoing();
// The tool's own bytes are all that come back: a loopback plug.
sim::Faults LoopbackPlug();
// "S01" answered by a frame that checks, under another lead (kReaderReplyLead: the reader's).
sim::Faults ProbeReplyLead(std::uint8_t lead);
// Each command heard goes unanswered with chance `rate`; the same ones for the same seed.
sim::Faults LosingAnswers(double rate, std::uint32_t seed);
// Every reply leaves `delay` after its command.
sim::Faults Delayed(std::chrono::milliseconds delay);

}  // namespace korvel::test
