// A real full disk for tests: a small tmpfs mounted over a folder. The mount
// lives in a mount namespace of the calling thread's own, which it leaves
// again at the end, so neither the rest of the process nor the system sees
// it. Needs the right to mount (root); mounted() says whether it worked.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kalvaro::test {

class SmallDisk {
 public:
  SmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder) {
    home_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) {
      Fail("open /proc/thread-self/ns/mnt");
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
      Fail("unshare");
      return;
    }
    unshared_ = true;
    // Nothing mounted here may reach the namespace it came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      Fail("mount --make-rprivate /");
      return;
    }
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0) {
      Fail("mount tmpfs");
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (unshared_) ::setns(home_, CLONE_NEWNS);
    if (home_ >= 0) ::close(home_);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  void Fail(const char* what) { why_ = std::string(what) + ": " + std::strerror(errno); }

  std::string folder_;
  std::string why_;
  int home_ = -1;
  bool unshared_ = false;
  bool mounted_ = false;
};

}  // namespace kalvaro::test
