// The lead-byte tables of the three multibyte kinds and the process-wide choice among them,
// which every lead-byte test of the library reads through mbctab.
#include <array>

#include "pattern_internals.h"

namespace quillpat {

namespace {

using lead_byte_table = std::array<unsigned char, 256>;

constexpr lead_byte_table table_with_leads(unsigned first, unsigned last, unsigned first2 = 1,
                                           unsigned last2 = 0) {
  lead_byte_table table{};
  for (unsigned b = 0; b < 256; ++b)
    table[b] = ((b >= first && b <= last) || (b >= first2 && b <= last2)) ? 1 : 0;
  return table;
}

constexpr lead_byte_table lead_byte_tables[3] = {
    lead_byte_table{},                           // MB_KIND_NONE
    table_with_leads(0x80, 0xFF),                // MB_KIND_EUC
    table_with_leads(0x80, 0x9F, 0xE0, 0xFF),    // MB_KIND_SJIS
};

}  // namespace

const unsigned char* mbctab = lead_byte_tables[MB_KIND_NONE].data();
std::int32_t current_mbctype = MB_KIND_NONE;

bool single_byte_kind() { return mbctab == lead_byte_tables[MB_KIND_NONE].data(); }

std::int32_t mbcinit(std::int32_t kind) {
  if (kind >= MB_KIND_NONE && kind <= MB_KIND_SJIS) {
    mbctab = lead_byte_tables[kind].data();
    current_mbctype = kind;
  }
  return kind;
}

}  // namespace quillpat
