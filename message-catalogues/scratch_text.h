// A text built for the length of one call: on the stack when it is short, else on the heap.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace quillmsg {

class scratch_text {
 public:
  explicit scratch_text(std::size_t size)
      : data_(size <= sizeof inline_ ? inline_ : static_cast<char*>(std::malloc(size))) {}
  ~scratch_text() {
    if (data_ != inline_) std::free(data_);
  }
  scratch_text(const scratch_text&) = delete;
  scratch_text& operator=(const scratch_text&) = delete;

  // Null when storage is exhausted.
  char* data() { return data_; }

 private:
  char inline_[256];
  char* data_;
};

}  // namespace quillmsg
