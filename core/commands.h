// The tool's whole vocabulary towards a module: the six commands, the
// transaction that carries each, the test by which a reply is accepted, the
// fields cut from LastReply, and how those fields are shown.
//
// Use, on a port the operation has opened:
//   if (ProbeModule(link)) serial = SerialNumber(link.LastReply());
//   if (RequestVersion(link)) version = VersionText(link.LastReply());
//   pnSerial caption: BlankSerialText(label) before, FieldText(label, serial) after,
//   where label is catalogue message msg::kSerialLabel in the current language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/module_link.h"
#include "platform/line_setting.h"

namespace korvel {

// Command texts. Each goes out as the argument of one transaction.
inline constexpr const char* kProbeCommand = "S01";      // module frame
inline constexpr const char* kVersionCommand = "V01";    // module frame
inline constexpr const char* kCustomerCommand = "G06";   // module frame
inline constexpr const char* kReadCardCommand = "A00F";  // reader frame
// "F06" and 32 asterisks, 35 characters: wipes the customer register.
inline constexpr const char* kClearCommand = "F06********************************";

// Reply lengths (ReplyCount: lead byte to CR) that the length tests demand.
inline constexpr std::int32_t kProbeReplyLength = 15;
inline constexpr std::int32_t kCardReplyLength = 17;

// Number of line settings the baud-rate command can name.
inline constexpr auto kBaudRateIndexCount = static_cast<std::int32_t>(LineSettingTable.size());

// "E01" and the index as one uppercase hexadecimal digit: "E010" to "E01B".
// An index outside 0-11 names no line setting and gives an empty text.
std::string BaudRateCommand(std::int32_t index);

// --- Transactions: one command each; true when the reply is accepted. ---

// "S01" (module frame), answered with a 15-byte reply. Probe of discovery and
// presence check ahead of the baud-rate and clear commands.
bool ProbeModule(ModuleLink& link);
// "V01" (module frame), answered.
bool RequestVersion(ModuleLink& link);
// "G06" (module frame), answered.
bool RequestCustomer(ModuleLink& link);
// "E01x" for `index` (module frame), answered. Sends nothing and gives false
// for an index outside 0-11.
bool SendBaudRate(ModuleLink& link, std::int32_t index);
// The clear command (module frame), answered.
bool SendClear(ModuleLink& link);
// "A00F" (reader frame), answered: the start attempts of card reading.
bool PollCardReader(ModuleLink& link);
// "A00F" (reader frame), answered with a 17-byte reply: a turn of the read loop.
bool ReadCard(ModuleLink& link);

// --- Fields of LastReply ---

// Up to `length` characters of `reply` from 1-based position `start`, taken as
// they are: shorter when the reply ends sooner, empty when it is shorter than
// `start` (or for a start below 1 or a negative length).
std::string CutField(std::string_view reply, std::int32_t start, std::int32_t length);

// The serial number's length in the "S01" reply.
inline constexpr std::int32_t kSerialNumberLength = 8;
std::string SerialNumber(std::string_view reply);  // positions 5-12 of the "S01" reply
std::string VersionText(std::string_view reply);   // 16 characters from position 5
std::string CustomerText(std::string_view reply);  // 30 characters from position 5
std::string CardId(std::string_view reply);        // positions 7-14 of the "A00F" reply

// --- Display ---

// A field once read: label, " : ", field.
std::string FieldText(std::string_view label, std::string_view field);
// Blank forms, before the field has been read: the label and a placeholder run
// as long as the field.
std::string BlankSerialText(std::string_view label);    // label + " : ________"
std::string BlankVersionText(std::string_view label);   // label + " : " + 16 '_'
std::string BlankCustomerText(std::string_view label);  // label + " : " + 30 '*'
// "Card ID: " and the card identifier.
std::string CardIdText(std::string_view id);

}  // namespace korvel
