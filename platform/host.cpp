/*
 * One program-wide Host; ScopedHost replaces it until its destruction restores the saved one.
 */
#include "platform/host.hpp"

namespace kwm::platform {

Host& CurrentHost() {
  static Host host;
  return host;
}

ScopedHost::ScopedHost(const Host& host) : saved_(CurrentHost()) {
  CurrentHost() = host;
}

ScopedHost::~ScopedHost() {
  CurrentHost() = saved_;
}

}  // namespace kwm::platform
