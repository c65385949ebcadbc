// An allocator whose blocks start on a 64-byte cache line. A block that is filled by copying
// several kilobytes at a time (the text viewer's buffer, from the file's mapping) wants it: on
// some processors such a copy takes about three times as long when its destination is not
// aligned to a cache line, depending on where the source lies.
#pragma once

#include <cstddef>
#include <new>

namespace kv::platform {

template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};

  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const CacheLineAllocator<U>&) const {
    return true;
  }
};

}  // namespace kv::platform
