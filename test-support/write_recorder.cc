/*
 * Passes a child's writes through a sequenced-packet socket pair, from which the parent later
 * takes one record per write.
 */
#include "write_recorder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

write_recorder::write_recorder() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error("socketpair failed");
  recording_end_ = ends[0];
  reading_end_ = ends[1];
}

write_recorder::~write_recorder() {
  close(recording_end_);
  close(reading_end_);
}

void write_recorder::attach_as(int fd) const {
  // The duplicate lacks close-on-exec, so fd stays open in a program the child executes.
  if (dup2(recording_end_, fd) < 0) _exit(125);
}

std::vector<std::string> write_recorder::writes() const {
  std::vector<std::string> records;
  std::vector<char> buffer(1 << 18);
  for (;;) {
    // Without MSG_DONTWAIT an empty queue would block, as this object still holds the recording
    // end open.
    ssize_t n = recv(reading_end_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) break;
    records.emplace_back(buffer.data(), static_cast<std::size_t>(n));
  }
  return records;
}

}  // namespace test_support
