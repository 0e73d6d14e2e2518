// The registry as a document in the Windows .reg text format: keys with typed
// values, parsed from and written to text. Pure: no I/O.
//
// Read: "Windows Registry Editor Version 5.00" (UTF-8, optionally with a BOM, or
// UTF-16LE with a BOM as regedit writes it) and "REGEDIT4" (8-bit); LF or CRLF;
// `;` comment lines; `\` continuation of hex data; `[-key]` deletes the key and
// everything below it that came earlier in the file; `"name"=-` deletes a value.
// Written: "Windows Registry Editor Version 5.00", UTF-8, LF line ends, keys in
// tree order and values in name order (both ignoring ASCII case); comments are
// not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// Registry value types, numbered as the registry numbers them.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Larger files are refused as a whole, so a runaway file cannot eat memory or time.
inline constexpr std::size_t kMaxRegFileBytes = 4 * 1024 * 1024;

struct RegValue {
  std::string name;  // as spelt; "" is the key's default value, written `@`
  std::uint32_t type = REG_NONE;
  std::string data;    // the value's bytes
  bool utf16 = false;  // string data held as UTF-16LE (hex(1)/hex(2)/hex(7) of a 5.00 file)

  bool operator==(const RegValue&) const = default;
};

// Orders names ignoring ASCII case, with `\` below every other character so that
// a key's subkeys follow it directly.
struct RegNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

bool RegNamesEqual(std::string_view a, std::string_view b);

struct RegKey {
  std::string path;  // from the root name, as spelt: HKEY_LOCAL_MACHINE\Software\...
  std::map<std::string, RegValue, RegNameLess> values;  // by name

  bool operator==(const RegKey&) const = default;
};

// A name that the text format can carry: no control characters. Key paths also
// need non-empty components between single backslashes.
bool IsValidValueName(std::string_view name);
bool IsValidKeyPath(std::string_view path);

class RegDocument {
 public:
  const RegKey* FindKey(std::string_view path) const;
  // The key of that path, created empty when missing.
  RegKey& AddKey(std::string_view path);
  // Whether the key, or a key below it, is in the document.
  bool KeyExists(std::string_view path) const;
  // Removes the key and every key below it.
  void DeleteTree(std::string_view path);

  const std::map<std::string, RegKey, RegNameLess>& Keys() const { return keys_; }
  bool operator==(const RegDocument&) const = default;

 private:
  std::map<std::string, RegKey, RegNameLess> keys_;
};

const RegValue* FindValue(const RegKey& key, std::string_view name);
// Sets the value; one already there under another spelling keeps its spelling.
void SetValue(RegKey& key, RegValue value);

// The whole file, or nullopt when any part of it cannot be read.
std::optional<RegDocument> ParseRegFile(std::string_view bytes);
std::string SerializeRegFile(const RegDocument& document);

// A string value as 8-bit text (UTF-8), up to its first zero; size 0 gives "".
std::string StringValueText(const RegValue& value);

}  // namespace korvel
