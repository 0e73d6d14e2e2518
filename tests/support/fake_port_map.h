// The port map of fake ports, which need no device file: a link over them resolves every
// port to no device, and the fake opens it by its number.
#pragma once

#include <cstdint>
#include <string>

#include "platform/port_map.h"

namespace korvel::test {

class FakePortMap final : public PortMap {
 public:
  std::string DevicePath(std::int32_t /*n*/) const override { return ""; }
};

}  // namespace korvel::test
