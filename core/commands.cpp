// The pure half of the command set: command builders, field cuts and display
// texts. The transactions are in command_transactions.cpp.
#include "core/commands.h"

namespace korvel {
namespace {

constexpr std::string_view kFieldSeparator = " : ";
constexpr std::string_view kCardIdPrefix = "Card ID: ";
// A digit's place is the index it stands for, so the order is part of the command: index 9 gives
// '9', index 10 gives 'A'.
constexpr std::string_view kIndexDigits = "0123456789AB";

// Positions and lengths of the fields, 1-based as the module's layout gives them.
constexpr std::int32_t kSerialStart = 5, kSerialLength = kSerialNumberLength;
constexpr std::int32_t kVersionStart = 5, kVersionLength = 16;
constexpr std::int32_t kCustomerStart = 5, kCustomerLength = 30;
constexpr std::int32_t kCardIdStart = 7, kCardIdLength = 8;

std::string Joined(std::string_view first, std::string_view second) {
  std::string text;
  text.reserve(first.size() + second.size());
  text.append(first).append(second);
  return text;
}

// Callers pass the same length constant that cuts the field, so the blank form is as wide as a
// full field: label "S/N" and length 8 give "S/N : ________".
std::string BlankText(std::string_view label, char placeholder, std::int32_t length) {
  std::string text = Joined(label, kFieldSeparator);
  text.append(static_cast<std::size_t>(length), placeholder);
  return text;
}

}  // namespace

std::string BaudRateCommand(std::int32_t index) {
  // Ties the digits to the line setting table: a setting added there without a digit here stops
  // the build instead of indexing past the digits.
  static_assert(kIndexDigits.size() == kBaudRateIndexCount);
  if (index < 0 || index >= kBaudRateIndexCount) {
    return {};
  }
  std::string command = "E01";
  command += kIndexDigits[static_cast<std::size_t>(index)];
  return command;
}

std::string CutField(std::string_view reply, std::int32_t start, std::int32_t length) {
  // The signs are tested before the casts, which would turn a negative value into a huge one. The
  // size test keeps start - 1 inside the reply; substr throws std::out_of_range for an offset past
  // the end.
  if (start < 1 || length < 0 || reply.size() < static_cast<std::size_t>(start)) {
    return {};
  }
  // The 1-based start becomes an offset: start 5 and length 8 take offsets 4 to 11, and a
  // 10-character reply gives the 6 characters left. The result is a copy, so it does not depend on
  // the reply's buffer.
  return std::string(
      reply.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(length)));
}

std::string SerialNumber(std::string_view reply) {
  return CutField(reply, kSerialStart, kSerialLength);
}
std::string VersionText(std::string_view reply) {
  return CutField(reply, kVersionStart, kVersionLength);
}
std::string CustomerText(std::string_view reply) {
  return CutField(reply, kCustomerStart, kCustomerLength);
}
std::string CardId(std::string_view reply) {
  return CutField(reply, kCardIdStart, kCardIdLength);
}

std::string FieldText(std::string_view label, std::string_view field) {
  return Joined(Joined(label, kFieldSeparator), field);
}
std::string BlankSerialText(std::string_view label) {
  return BlankText(label, '_', kSerialLength);
}
std::string BlankVersionText(std::string_view label) {
  return BlankText(label, '_', kVersionLength);
}
std::string BlankCustomerText(std::string_view label) {
  return BlankText(label, '*', kCustomerLength);
}
std::string CardIdText(std::string_view id) {
  return Joined(kCardIdPrefix, id);
}

}  // namespace korvel
