// Eight key bytes read as one big-endian number order as the bytes do, on any host.
#include "table/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv::table {
namespace {

TEST(ByteOrder, BigEndianWordsCompareAsTheirBytes) {
  const char* keys[] = {"00000000",
                        "00000001",
                        "0000000\xFF",
                        "10000000",
                        "\x7F"
                        "AAAAAAA",
                        "\x80"
                        "AAAAAAA",
                        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE",
                        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  for (const char* a : keys)
    for (const char* b : keys) {
      const int bytes = std::memcmp(a, b, 8);
      const std::uint64_t x = getBE64(a), y = getBE64(b);
      EXPECT_EQ(bytes < 0, x < y) << a << " " << b;
      EXPECT_EQ(bytes == 0, x == y) << a << " " << b;
    }
  EXPECT_EQ(getBE64("\x01\x02\x03\x04\x05\x06\x07\x08"), 0x0102030405060708ull);
}

}  // namespace
}  // namespace kv::table
