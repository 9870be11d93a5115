/*
 * Reads a regular file into a string in chunks of up to 64 KiB, stopping as soon as the text
 * exceeds the limit. Failure leaves out empty and puts the reason in why.
 */
#include "engine/core/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

std::string SizeText(size_t bytes) {
  // Only whole multiples get the larger unit: 1048576 gives "1 MiB", 1536 gives "1536 bytes".
  if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool ReadFileBounded(const std::string& path, size_t limit, std::string& out, std::string& why) {
  out.clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return false;
  }
  char buf[65536];
  for (;;) {
    // With limit 10 and 8 bytes held this asks for at most 3, enough to reveal an eleventh byte.
    size_t want = std::min(sizeof buf, limit + 1 - out.size());
    ssize_t n = ::read(fd, buf, want);
    // A signal interrupted the read before any data arrived, so it is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
    if (out.size() > limit) {
      ::close(fd);
      out.clear();
      why = "larger than " + SizeText(limit);
      return false;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace engine
