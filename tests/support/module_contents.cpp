/*
 * Builds the contents and faults that tests give to simulated modules. Each function starts from a
 * default value and sets just the fields its case needs, so the rest keeps the simulator's
 * defaults. The result is returned by value, and a caller can set more fields to combine cases.
 */
#include "tests/support/module_contents.h"

namespace korvel::test {

sim::ModuleContent ContentAt(const std::string& setting) {
  sim::ModuleContent content;
  content.setting = setting;
  return content;
}

sim::ModuleContent ContentWithCard(const std::string& card) {
  sim::ModuleContent content;
  content.card = card;
  return content;
}

sim::Faults Silent() {
  sim::Faults faults;
  faults.silent = true;
  return faults;
}

sim::Faults Unanswered(std::vector<std::string> commands) {
  sim::Faults faults;
  faults.unanswered = std::move(commands);
  return faults;
}

sim::Faults ProbeReplyOf(int length) {
  sim::Faults faults;
  faults.s01Length = length;
  return faults;
}

sim::Faults InPieces() {
  sim::Faults faults;
  faults.pieces = true;
  return faults;
}

sim::Faults Echoing() {
  sim::Faults faults;
  faults.echo = true;
  return faults;
}

sim::Faults LoopbackPlug() {
  // Both faults are needed: the echo returns the tool's bytes, and silent keeps the module's own
  // answer from following them.
  sim::Faults faults = Echoing();
  faults.silent = true;
  return faults;
}

sim::Faults ProbeReplyLead(std::uint8_t lead) {
  sim::Faults faults;
  faults.s01Lead = lead;
  return faults;
}

sim::Faults LosingAnswers(double rate, std::uint32_t seed) {
  sim::Faults faults;
  faults.loseRate = rate;
  faults.seed = seed;
  return faults;
}

sim::Faults Delayed(std::chrono::milliseconds delay) {
  sim::Faults faults;
  faults.delay = delay;
  return faults;
}

}  // namespace korvel::test
