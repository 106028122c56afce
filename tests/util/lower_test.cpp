/*
 * Checks lower-casing of UTF-8 strings and single code points: in a string İ becomes two code
 * points, i and U+0307, while the single form has room for i alone.
 */
#include <gtest/gtest.h>

#include "util/unicode.hpp"

namespace {

TEST(ToLower, FullMappingOfSeveralScripts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"GELD", "geld"},
      {"JÄGER", "jäger"},
      {"ÖLÜßẞ", "ölüßß"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
      {"İstanbul", "i\u0307stanbul"},
      {"ǅ", "ǆ"},
      {"Ꭰ", "ꭰ"},
      {"𐐀", "𐐨"},
      {"ABC\xff", "abc\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(util::to_lower(c.in), c.out) << c.in;
  EXPECT_EQ(util::to_lower(U'Ā'), U'ā');
  EXPECT_EQ(util::to_lower(U'ā'), U'ā');
  EXPECT_EQ(util::to_lower(U'\u0130'), U'i');
}

}  // namespace
