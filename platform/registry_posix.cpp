/*
 * Keeps registry keys and values in a file. A key path is first made into a full name that begins
 * with its root key, and that name is then looked up in the document ReadRegFile gives. A Registry
 * remembers its open key by name only, so each read goes back to the file and each write goes
 * through UpdateRegFile, whose callback edits the document it is handed. OpenKey has to succeed
 * before values can be read or written through a Registry; the free functions need no open key and
 * count from the root.
 */
#include "platform/registry.h"

#include <vector>

#include "platform/detail/home_folder.h"
#include "platform/detail/registry/reg_store.h"
#include "platform/product_key.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// These names are the first part of the key names looked up in the file, so with another spelling
// here, keys already stored would no longer be found.
std::string RootName(RootKey root) {
  return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// Full path of a key: "\A\B" counts from the root key, "A\B" from the open key
// (or the root key when none is open); nullopt for a name the file cannot hold.
std::optional<std::string> FullKeyPath(RootKey root, const std::optional<std::string>& openKey,
                                       std::string_view path) {
  // With "HKEY_CURRENT_USER\A" open, "B\" gives "HKEY_CURRENT_USER\A\B" and "\B" gives
  // "HKEY_CURRENT_USER\B". An empty path names the open key itself, and "\" alone names the root
  // key.
  const bool absolute = path.starts_with('\\');
  if (absolute) {
    path.remove_prefix(1);
  }
  // Only one closing backslash is dropped; a second one stays in the path and is left to
  // IsValidKeyPath.
  if (path.ends_with('\\')) {
    path.remove_suffix(1);
  }
  std::string full = absolute || !openKey ? RootName(root) : *openKey;
  if (!path.empty()) {
    full += '\\';
    full += path;
  }
  return IsValidKeyPath(full) ? std::optional<std::string>(full) : std::nullopt;
}

// The value as the file holds it now; nullopt when the file, key or value is not there.
std::optional<RegValue> CurrentValue(const fs::path& file, const std::string& key,
                                     const std::string& name) {
  const RegFileRead read = ReadRegFile(file);
  const RegKey* found = read.state == RegFileState::Parsed ? read.document.FindKey(key) : nullptr;
  const RegValue* value = found != nullptr ? FindValue(*found, name) : nullptr;
  // Copied out, because the pointer leads into `read`, which ends with this function.
  return value != nullptr ? std::optional<RegValue>(*value) : std::nullopt;
}

Unexpected<RegistryError> Error(RegistryErrorKind kind, const std::string& what,
                                const std::string& name) {
  return Unexpected(RegistryError{kind, what + " '" + name + "'"});
}

// Why `value` may not go into the open key; nothing when it may.
std::optional<Unexpected<RegistryError>> Unwritable(RegistryAccess access,
                                                    const std::optional<std::string>& openKey,
                                                    const RegValue& value) {
  // Access is checked first, so an accessor for reading answers ReadOnly even when no key is open.
  if (access != RegistryAccess::ReadWrite) {
    return Error(RegistryErrorKind::ReadOnly, "Opened for reading only; cannot write", value.name);
  }
  if (!openKey || !IsValidValueName(value.name)) {
    return Error(RegistryErrorKind::Failed, "Cannot write", value.name);
  }
  // Name and data bytes count together; a sum of exactly kMaxRegFileBytes still passes.
  if (value.name.size() + value.data.size() > kMaxRegFileBytes) {
    return Error(RegistryErrorKind::Failed, "Too large to store", value.name);
  }
  return std::nullopt;
}

// Sets the values in the open key of the file in one replacement; every value is checked
// before the file is touched.
RegistryResult<void> WriteValues(const fs::path& file, RegistryAccess access,
                                 const std::optional<std::string>& openKey,
                                 const std::vector<RegValue>& values) {
  for (const RegValue& value : values) {
    if (auto refused = Unwritable(access, openKey, value)) {
      return std::move(*refused);
    }
  }
  // An empty list succeeds without touching the file, even with no key open. The callback below
  // relies on this return: only a value that passed Unwritable proves that openKey holds a key.
  if (values.empty()) {
    return {};
  }
  return UpdateRegFile(file, [&openKey, &values](RegDocument& document) {
    RegKey& key = document.AddKey(*openKey);
    for (const RegValue& value : values) {
      SetValue(key, value);
    }
    return true;
  });
}

// The open key's value `name`, or why there is none.
RegistryResult<RegValue> StoredValue(const fs::path& file,
                                     const std::optional<std::string>& openKey,
                                     const std::string& name) {
  // No open key, no such value and a file that cannot be parsed all end as the same NotFound.
  std::optional<RegValue> value = openKey ? CurrentValue(file, *openKey, name) : std::nullopt;
  if (!value) {
    return Error(RegistryErrorKind::NotFound, "No value", name);
  }
  return std::move(*value);
}

// REG_DWORD data: the integer's four bytes, least significant first.
std::string DwordData(std::int32_t value) {
  std::string data;
  // The unsigned cast keeps the two's complement bits: 258 gives 02 01 00 00 and -2 gives FE FF FF
  // FF. ReadInteger puts the bytes together again.
  const auto number = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    data += static_cast<char>((number >> shift) & 0xFF);
  }
  return data;
}

RegValue ToRegValue(const RegistryWrite& write) {
  if (const auto* number = std::get_if<std::int32_t>(&write.value)) {
    return RegValue{write.name, REG_DWORD, DwordData(*number), false};
  }
  // The closing NUL is part of REG_SZ data, as the system registry counts it too: "COM1" is stored
  // as five bytes.
  return RegValue{write.name, REG_SZ, std::get<std::string>(write.value) + '\0', false};
}

}  // namespace

fs::path DefaultRegistryFile() {
  return XdgFolder("XDG_CONFIG_HOME", ".config") / kMakerName / SettingsFileName();
}

std::optional<std::string> ReadRegistryString(const fs::path& file, RootKey root,
                                              const std::string& keyPath, const std::string& name) {
  // No open key is passed, so keyPath counts from the root key with or without a leading
  // backslash.
  const std::optional<std::string> key = FullKeyPath(root, std::nullopt, keyPath);
  const std::optional<RegValue> value = key ? CurrentValue(file, *key, name) : std::nullopt;
  // The caller gets no error from here, so a value that is not text looks the same as a missing
  // one.
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) {
    return std::nullopt;
  }
  return StringValueText(*value);
}

std::map<std::string, std::string> ReadRegistryStrings(const fs::path& file, RootKey root,
                                                       const std::string& keyPath) {
  std::map<std::string, std::string> strings;
  const std::optional<std::string> key = FullKeyPath(root, std::nullopt, keyPath);
  // A path the file cannot hold skips the read. `*key` below is evaluated only for a Parsed state,
  // so a default RegFileRead must not start out as Parsed.
  const RegFileRead read = key ? ReadRegFile(file) : RegFileRead{};
  const RegKey* found = read.state == RegFileState::Parsed ? read.document.FindKey(*key) : nullptr;
  if (found == nullptr) {
    return strings;
  }
  for (const auto& [stored, value] : found->values) {
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
      std::string name = value.name;
      for (char& c : name) {
        // Only ASCII letters are raised, whatever the locale; other bytes stay as they are. "Port"
        // becomes "PORT", so callers must look names up in upper case.
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      }
      // Should two names become equal in upper case, emplace keeps the first and ignores the later
      // one.
      strings.emplace(std::move(name), StringValueText(value));
    }
  }
  return strings;
}

// openKey_ changes only on success, so after a failure the key that was open before stays open. A
// key already in the file is opened whatever canCreate says.
RegistryResult<void> Registry::OpenKey(const std::string& path, bool canCreate) {
  const std::optional<std::string> full = FullKeyPath(root_, openKey_, path);
  if (!full) {
    return Unexpected(
        RegistryError{RegistryErrorKind::Failed, path + ": not a key the file can hold"});
  }
  const RegFileRead read = ReadRegFile(file_);
  if (read.state == RegFileState::Parsed && read.document.KeyExists(*full)) {
    // As with the registry, full access to a key the user may not change is refused.
    if (access_ == RegistryAccess::ReadWrite) {
      if (RegistryResult<void> writable = MayWriteRegFile(file_); !writable) {
        return writable;
      }
    }
    openKey_ = full;
    return {};
  }
  if (read.state != RegFileState::Parsed && read.state != RegFileState::Missing) {
    // The key may well be there, in what cannot be read.
    return Unexpected(RegistryError{RegistryErrorKind::Failed, read.problem});
  }
  // Creating needs write access too: an accessor for reading gets NotFound even with canCreate
  // set.
  if (!canCreate || access_ != RegistryAccess::ReadWrite) {
    return Unexpected(RegistryError{RegistryErrorKind::NotFound, *full + ": no such key"});
  }
  RegistryResult<void> created = UpdateRegFile(file_, [&full](RegDocument& document) {
    if (document.KeyExists(*full)) {
      return false;  // another copy created it meanwhile
    }
    document.AddKey(*full);
    return true;
  });
  if (created) {
    openKey_ = full;
  }
  return created;
}

// True for a value of whatever type. The answer holds for this moment only, as a following read
// goes to the file again.
bool Registry::ValueExists(const std::string& name) {
  return openKey_ && CurrentValue(file_, *openKey_, name).has_value();
}

RegistryResult<std::int32_t> Registry::ReadInteger(const std::string& name) {
  const RegistryResult<RegValue> value = StoredValue(file_, openKey_, name);
  if (!value) {
    return Unexpected(value.error());
  }
  // The size check also keeps the indexes 3 to 0 below within the data.
  if (value->type != REG_DWORD || value->data.size() != 4) {
    return Error(RegistryErrorKind::WrongType, "Not a REG_DWORD value", name);
  }
  std::uint32_t number = 0;
  for (int i = 3; i >= 0; --i) {
    // Without the unsigned char cast, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits. The bytes 02 01 00 00 are taken from the last to the first and give 1 * 256
    // + 2 = 258.
    number = (number << 8) | static_cast<unsigned char>(value->data[i]);
  }
  return static_cast<std::int32_t>(number);
}

// Unlike ReadRegistryString, this tells a missing value (NotFound) from one of another type
// (WrongType).
RegistryResult<std::string> Registry::ReadString(const std::string& name) {
  const RegistryResult<RegValue> value = StoredValue(file_, openKey_, name);
  if (!value) {
    return Unexpected(value.error());
  }
  if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
    return Error(RegistryErrorKind::WrongType, "Not a REG_SZ or REG_EXPAND_SZ value", name);
  }
  return StringValueText(*value);
}

RegistryResult<void> Registry::WriteValues(const std::vector<RegistryWrite>& values) {
  std::vector<RegValue> stored;
  for (const RegistryWrite& write : values) {
    stored.push_back(ToRegValue(write));
  }
  // Qualified, because inside the class the plain name means this member, which hides the free
  // function.
  return korvel::WriteValues(file_, access_, openKey_, stored);
}

// Only the name is forgotten. Reads then answer NotFound, and relative paths count from the root
// key again.
void Registry::CloseKey() {
  openKey_.reset();
}

}  // namespace korvel
