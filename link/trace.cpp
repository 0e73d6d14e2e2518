/*
 * Formats trace lines and writes them to stderr. Each tracing method tests enabled_ before it
 * builds any text, puts the optional mark in front through Start, and passes one finished line to
 * WriteLine. Notice alone skips the test.
 */
#include "link/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace korvel {

namespace {

// One write per line, so lines from the tool and a peer on the same terminal do not mix.
void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

Trace Trace::FromEnvironment() {
  const char* value = std::getenv("KORVEL_TRACE");
  // The null test comes first, since a string_view must not be made from a null pointer. Any value
  // but exactly "1" leaves the trace off.
  return Trace(value != nullptr && std::string_view(value) == "1");
}

Trace Trace::Marked(std::string mark) const {
  // Only enabled_ is carried over, so marking a marked trace replaces the old mark.
  Trace marked(enabled_);
  marked.mark_ = std::move(mark);
  return marked;
}

std::string Trace::Start() const {
  return mark_.empty() ? std::string() : mark_ + " ";
}

void Trace::Frame(bool sent, const std::vector<std::uint8_t>& bytes, std::uint32_t timeMs) const {
  if (!enabled_) {
    return;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = Start() + std::to_string(timeMs) + " ms " + (sent ? ">" : "<");
  // Room for a space and two digits per byte, plus the newline.
  line.reserve(line.size() + bytes.size() * 3 + 1);
  for (const std::uint8_t byte : bytes) {
    line += ' ';
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  line += '\n';
  WriteLine(line);
}

void Trace::OpenFailed(const std::string& device, const std::string& reason) const {
  if (enabled_) {
    WriteLine(Start() + device + ": " + reason + "\n");
  }
}

void Trace::OpenNote(const std::string& device, const std::string& note) const {
  if (enabled_) {
    WriteLine(Start() + device + ": " + note + "\n");
  }
}

void Trace::StreamGivenUp(std::uint32_t limitMs, std::uint32_t timeMs) const {
  if (enabled_) {
    WriteLine(Start() + std::to_string(timeMs) + " ms < bytes without a frame for " +
              std::to_string(limitMs) + " ms: the attempt is given up\n");
  }
}

void Trace::Notice(const std::string& line) const {
  // Start is not called, so a notice carries no mark even on a marked trace.
  WriteLine(line + "\n");
}

}  // namespace korvel
