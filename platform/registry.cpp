// The registry accessor's calls that are the same on every system; each backend opens,
// reads, writes and closes its keys in its own way.
#include "platform/registry.h"

#include <utility>

namespace korvel {

Registry::Registry(std::filesystem::path file, RegistryAccess access)
    : file_(std::move(file)), access_(access) {}

Registry::~Registry() {
  CloseKey();
}

void Registry::SetRootKey(RootKey root) {
  CloseKey();
  root_ = root;
}

RegistryResult<void> Registry::WriteInteger(const std::string& name, std::int32_t value) {
  return WriteValues({{name, value}});
}

RegistryResult<void> Registry::WriteString(const std::string& name, const std::string& value) {
  return WriteValues({{name, value}});
}

}  // namespace korvel
