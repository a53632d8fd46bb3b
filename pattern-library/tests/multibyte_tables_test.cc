// The lead-byte tables of the three kinds and mbcinit's choice among them.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::current_mbctype;
using quillpat::mbcinit;
using quillpat::mbctab;

// Lead bytes of a kind as the ranges that define it.
bool defined_lead(std::int32_t kind, unsigned b) {
  switch (kind) {
    case MB_KIND_EUC: return b >= 0x80;
    case MB_KIND_SJIS: return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
    default: return false;
  }
}

TEST(MultibyteTables, StartWithSingleBytesAndHoldEachKindsLeadBytes) {
  EXPECT_EQ(current_mbctype, MB_KIND_NONE);
  for (std::int32_t kind : {MB_KIND_EUC, MB_KIND_SJIS, MB_KIND_NONE}) {
    EXPECT_EQ(mbcinit(kind), kind);
    EXPECT_EQ(current_mbctype, kind);
    for (unsigned b = 0; b < 256; ++b)
      ASSERT_EQ(mbctab[b], defined_lead(kind, b) ? 1 : 0) << "kind " << kind << " byte " << b;
  }
}

TEST(MultibyteTables, IgnoreAnUnknownKindButReturnIt) {
  program_fixture::multibyte_kind sjis(MB_KIND_SJIS);
  const unsigned char* table = mbctab;
  for (std::int32_t kind : {3, -1}) {
    EXPECT_EQ(mbcinit(kind), kind);
    EXPECT_EQ(mbctab, table);
    EXPECT_EQ(current_mbctype, MB_KIND_SJIS);
  }
}

TEST(MultibyteTables, GoingBackToKindZeroMakesEveryByteACharacterAgain) {
  mbcinit(MB_KIND_SJIS);
  EXPECT_EQ(program_fixture::compile("\x88*", 0).code, std::string("\x01\x02\x88*", 4));
  mbcinit(MB_KIND_NONE);
  EXPECT_EQ(program_fixture::compile("\x88*", 0).code,
            program_fixture::from_hex("0E 06 00 01 01 88 11 F7 FF"));
}

}  // namespace
