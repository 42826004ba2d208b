// Access control lists for tests, in the kernel's format (the value of the
// extended attribute system.posix_acl_access), so no ACL library is needed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kalvaro::test {

// An access control list (the attribute system.posix_acl_access) giving
// `user` read access, in the kernel's format.
inline std::string AclGranting(uid_t user) {
  std::string acl;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  };
  constexpr std::uint32_t None = 0xFFFFFFFF;
  put(2, 4);                  // version
  entry(0x01, 6, None);       // owner rw
  entry(0x02, 4, user);       // the user r
  entry(0x04, 4, None);       // group r
  entry(0x10, 4, None);       // mask r
  entry(0x20, 0, None);       // others nothing
  return acl;
}

}  // namespace kalvaro::test
