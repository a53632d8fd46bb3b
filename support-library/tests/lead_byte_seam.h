// Gives quillcore's lead-byte table the ranges a test chooses, through the platform's seam.
#pragma once

#include <array>
#include <cstring>

#include "dbcs_environment.h"
#include "quillcore.h"

namespace test_support {

// While alive, the double-byte environment query answers with `ranges` (pairs of first and
// last lead byte, as the query writes them) or fails when `fails`; get_dbcs_lead has been run
// with that answer. The table is cleared and the real query restored afterwards.
class given_lead_bytes {
 public:
  explicit given_lead_bytes(std::array<unsigned char, 12> ranges, bool fails = false) {
    answer() = ranges;
    failing() = fails;
    previous_ = platform::replace_dbcs_environment_query(&query);
    quillcore::get_dbcs_lead();
  }
  ~given_lead_bytes() {
    platform::replace_dbcs_environment_query(previous_);
    std::memset(quillcore::_nls_ctype_tab, 0, sizeof quillcore::_nls_ctype_tab);
  }
  given_lead_bytes(const given_lead_bytes&) = delete;
  given_lead_bytes& operator=(const given_lead_bytes&) = delete;

  // Lead bytes 0x81 to 0x9F, the first range of Shift-JIS.
  static std::array<unsigned char, 12> shift_jis_first() { return {0x81, 0x9F}; }

 private:
  static std::array<unsigned char, 12>& answer() {
    static std::array<unsigned char, 12> ranges;
    return ranges;
  }
  static bool& failing() {
    static bool fails;
    return fails;
  }
  static int query(unsigned char* ranges, unsigned size) {
    if (failing()) return 1;
    std::memcpy(ranges, answer().data(), std::min<std::size_t>(size, answer().size()));
    return 0;
  }
  platform::dbcs_environment_query previous_;
};

}  // namespace test_support
