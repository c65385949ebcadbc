// Integers as the three file formats store them. The table (.dbf), memo (.dbt) and index (.kvx)
// headers hold little-endian integers; an index entry holds its record number big-endian, so that
// one bytewise compare over key and record number orders entries by (key, recno). Bytes are
// assembled one by one, so any alignment and any host byte order read the same value.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kv::table {

inline std::uint16_t get16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | u[1] << 8);
}
inline std::uint32_t get32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}
inline std::uint64_t get64(const char* p) { return get32(p) | std::uint64_t(get32(p + 4)) << 32; }

inline void put16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
}
inline void put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
inline void put64(char* p, std::uint64_t v) {
  put32(p, static_cast<std::uint32_t>(v));
  put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint32_t getBE32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | std::uint32_t(u[3]);
}
inline void putBE32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (24 - 8 * i));
}

// Eight bytes as one big-endian number, so that two such numbers compare as their bytes do: the
// index build compares keys eight bytes at a time this way. One load (and a byte swap on a
// little-endian host) where the host's byte order is known, byte by byte elsewhere.
inline std::uint64_t getBE64(const char* p) {
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  } else {
    return std::uint64_t(getBE32(p)) << 32 | getBE32(p + 4);
  }
}

}  // namespace kv::table
