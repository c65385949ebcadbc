/*
 * Mounts a 64 KiB tmpfs on the object's temporary folder and uses up its space, so that writes
 * there meet a real error from the system. Construct it, check unavailable, put the needed files,
 * then fill.
 */
#include "support/full_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/file_bytes.h"

namespace kv::test {

FullDisk::FullDisk() {
  if (::geteuid() != 0) {
    unavailable_ = "a file system can be mounted only as root";
    return;
  }
  if (::mount("kovasto-full", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0777") != 0) {
    unavailable_ = std::string("cannot mount a small file system: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

FullDisk::~FullDisk() {
  // MNT_DETACH works even while a file there is still open. The body runs before dir_ is
  // destroyed, so the folder is no longer a mount point by then.
  if (mounted_) (void)::umount2(dir_.path().c_str(), MNT_DETACH);
}

void FullDisk::put(std::string_view name, const std::string& bytes) { writeWhole(file(name), bytes); }

void FullDisk::fill() {
  const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  // Whole blocks first, then single bytes for what a block no longer fits into.
  for (std::size_t piece : {block.size(), std::size_t(1)})
    while (::write(fd, block.data(), piece) == static_cast<ssize_t>(piece)) {
    }
  ::close(fd);
}

}  // namespace kv::test
