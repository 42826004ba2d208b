// Holds the calling thread to files' access rights while it lives, also when
// the tests run as root: root passes every access check only through two
// capabilities (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), which are taken out of
// the thread's effective set and put back at the end. Capabilities belong to
// a thread, so nothing else of the process is affected.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kalvaro::test {

class EnforcedAccessRights {
 public:
  EnforcedAccessRights() {
    if (::geteuid() != 0) {
      enforced_ = true;  // an ordinary user is held to them anyway
      return;
    }
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    }
    dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    enforced_ = dropped_;
  }
  ~EnforcedAccessRights() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  EnforcedAccessRights(const EnforcedAccessRights&) = delete;
  EnforcedAccessRights& operator=(const EnforcedAccessRights&) = delete;

  // False when the system would not let the capabilities go.
  bool enforced() const { return enforced_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
  bool enforced_ = false;
};

}  // namespace kalvaro::test
