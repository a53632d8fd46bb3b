// Seeing each write a child makes to a descriptor as one piece: the descriptor becomes one end
// of a packet socket, which keeps the boundary of every write, so a test can tell a line
// written whole from one written in parts.
#pragma once

#include <string>
#include <vector>

namespace test_support {

class write_recorder {
 public:
  write_recorder();
  ~write_recorder();
  write_recorder(const write_recorder&) = delete;
  write_recorder& operator=(const write_recorder&) = delete;

  // In the child: makes fd the recording end.
  void attach_as(int fd) const;
  // In the parent, once the child has ended: every write it made, in order. The socket holds
  // about 200 KiB; a child that writes more blocks.
  std::vector<std::string> writes() const;

 private:
  int recording_end_ = -1;
  int reading_end_ = -1;
};

}  // namespace test_support
