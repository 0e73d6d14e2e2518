/*
 * Parses the input, serializes the document, parses that text again and compares the two documents
 * key by key and value by value. String data may change between 8-bit and UTF-16 form on the way,
 * so it is compared by its text when the forms differ. A last serialization must then repeat the
 * first text exactly.
 */
#include <string>
#include <string_view>

#include "platform/detail/registry/reg_file.h"
#include "platform/detail/utf16.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

namespace {

bool IsStringType(std::uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// String data as the 5.00 format holds it: 8-bit text (UTF-8, else Latin-1)
// widens to UTF-16LE, so either form of the same text compares equal.
std::string WideForm(const RegValue& value) {
  return value.utf16 || !IsStringType(value.type) ? value.data : Utf8ToUtf16le(value.data);
}

std::optional<std::string> CompareValues(const RegValue& a, const RegValue& b,
                                         const std::string& where) {
  if (a.name != b.name || a.type != b.type) {
    return where + ": name or type changed";
  }
  // Data in the same form must match byte for byte. Otherwise both sides are widened: 8-bit "A"
  // becomes 41 00 and equals the UTF-16LE form.
  if (a.utf16 == b.utf16 ? a.data != b.data : WideForm(a) != WideForm(b)) {
    return where + ": data changed";
  }
  return std::nullopt;
}

std::optional<std::string> CompareKeys(const RegKey& a, const RegKey& b) {
  // Equal counts are what lets the loop below advance bIt without running past the end of b.
  if (a.path != b.path || a.values.size() != b.values.size()) {
    return "key " + a.path + ": path or value count changed";
  }
  // Values are paired by position, not looked up, so a changed name or order shows up in
  // CompareValues.
  auto bIt = b.values.begin();
  for (const auto& [name, value] : a.values) {
    if (auto problem = CompareValues(value, bIt->second, a.path + " value " + name)) {
      return problem;
    }
    ++bIt;
  }
  return std::nullopt;
}

std::optional<std::string> CompareDocuments(const RegDocument& a, const RegDocument& b) {
  // Checked first for the same reason as in CompareKeys: both maps are walked in step.
  if (a.Keys().size() != b.Keys().size()) {
    return "the number of keys changed";
  }
  auto bIt = b.Keys().begin();
  for (const auto& [path, key] : a.Keys()) {
    if (auto problem = CompareKeys(key, bIt->second)) {
      return problem;
    }
    ++bIt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckRegFileRoundTrip(Input input) {
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  const std::optional<RegDocument> document = ParseRegFile(bytes);
  // Rejecting the input is a valid outcome; the property only concerns documents that parse.
  if (!document) {
    return std::nullopt;
  }
  const std::string text = SerializeRegFile(*document);
  const std::optional<RegDocument> again = ParseRegFile(text);
  if (!again) {
    return "the serialized document does not parse";
  }
  if (auto problem = CompareDocuments(*document, *again)) {
    return problem;
  }
  // Stricter than the comparison above, which lets the string form differ: the writer's output
  // must reproduce itself.
  if (SerializeRegFile(*again) != text) {
    return "serializing the reparsed document gives other text";
  }
  return std::nullopt;
}

}  // namespace korvel::fuzz
