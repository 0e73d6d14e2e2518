// The registry accessor: what the tool needs of a registry and nothing more. On Windows
// it is the system registry; elsewhere a stand-in that keeps keys and values in one text
// file in the Windows .reg format (platform/detail/registry/), and this is the one way in to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace korvel {

// Why a registry call failed.
enum class RegistryErrorKind {
  NotFound,   // no such key (none was created) or no such value
  WrongType,  // a value of another type than the one asked for
  ReadOnly,   // a write through an accessor made for reading
  Failed,     // the store refused: the file, or the system's registry, says why in `problem`
};

struct RegistryError {
  RegistryErrorKind kind = RegistryErrorKind::Failed;
  // "<where>: <cause>": the file or the key, and what stood in the way.
  std::string problem;
  bool operator==(const RegistryError&) const = default;
};

template <typename T>
using RegistryResult = Result<T, RegistryError>;

enum class RootKey { CurrentUser, LocalMachine };

enum class RegistryAccess {
  Read,       // reading only; works on a file the user may not write
  ReadWrite,  // reading and writing; opening fails where the user may not write
};

// $XDG_CONFIG_HOME/VORDA/KORVEL_Tools.reg, with $XDG_CONFIG_HOME defaulting to ~/.config.
// Empty on Windows, where the system registry needs no file: every `file` below is ignored.
std::filesystem::path DefaultRegistryFile();

// REG_SZ or REG_EXPAND_SZ value `name` of key `keyPath` ("\Software\...") under `root`,
// from a single read of the file; nothing when the file, the key or such a value is not there.
std::optional<std::string> ReadRegistryString(const std::filesystem::path& file, RootKey root,
                                              const std::string& keyPath, const std::string& name);

// Every REG_SZ or REG_EXPAND_SZ value of key `keyPath` under `root` from a single read of
// the file, by name in ASCII upper case (names match without case); empty when the file or
// the key is not there.
std::map<std::string, std::string> ReadRegistryStrings(const std::filesystem::path& file,
                                                       RootKey root, const std::string& keyPath);

// A value to write: REG_DWORD from an integer, REG_SZ from a text.
struct RegistryWrite {
  std::string name;
  std::variant<std::int32_t, std::string> value;
};

// One accessor: lives inside one call, holds at most one open key.
class Registry {
 public:
  Registry(std::filesystem::path file, RegistryAccess access);
  ~Registry();  // closes a key that is still open
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  void SetRootKey(RootKey root);
  // Opens "\Software\..." (absolute from the root key). With canCreate the key
  // and every missing key above it are created. NotFound when the key is not there and none
  // was created; Failed when it may be there but cannot be opened. On Windows a reading
  // accessor on the machine's Software key sees the key as the system showed it to a 32-bit
  // program without a manifest: the values of its copy under the user's VirtualStore first,
  // then the key's own; the key is open when either is there.
  RegistryResult<void> OpenKey(const std::string& path, bool canCreate);
  // Whether a value of that name exists in the open key, whatever its type.
  bool ValueExists(const std::string& name);
  // A 32-bit integer value (REG_DWORD); a value of any other type is WrongType.
  RegistryResult<std::int32_t> ReadInteger(const std::string& name);
  // A text value (REG_SZ, or REG_EXPAND_SZ not expanded), up to its first zero byte; a value
  // of any other type is WrongType.
  RegistryResult<std::string> ReadString(const std::string& name);
  // Writes REG_DWORD / REG_SZ (with its terminating zero) at once.
  RegistryResult<void> WriteInteger(const std::string& name, std::int32_t value);
  RegistryResult<void> WriteString(const std::string& name, const std::string& value);
  // Writes every value, in order. The stand-in does it in one replacement of the file (all of
  // them or none); the system registry one after the other, stopping at the first that fails.
  RegistryResult<void> WriteValues(const std::vector<RegistryWrite>& values);
  void CloseKey();

 private:
  std::filesystem::path file_;
  RegistryAccess access_;
  RootKey root_ = RootKey::CurrentUser;
  std::optional<std::string> openKey_;  // full path of the open key
  std::uintptr_t keyHandle_ = 0;        // the system's handle of the open key (Windows only)
  // Windows only: the user's VirtualStore copy of an open machine key, read before it.
  std::uintptr_t storeHandle_ = 0;
};

}  // namespace korvel
