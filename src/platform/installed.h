// An installed runtime: the one object of a kind (the screen runtime, the store runtime, the
// shell state ...) that the layer's routines reach through a single accessor instead of keeping
// state in statics. The program and every test make the object and install it with a Scope for
// the scope's lifetime; the scope puts back the one installed before, so runtimes nest and a
// test never sees the state of the one before it.
#pragma once

#include <cassert>

namespace kv::platform {

template <class T>
class Installed {
 public:
  // The installed object; reaching it with none installed is a programming error.
  static T& current() {
    assert(installed_ && "no runtime of this kind installed");
    return *installed_;
  }
  static bool has() { return installed_ != nullptr; }

  class Scope {
   public:
    explicit Scope(T& object) : previous_(installed_) { installed_ = &object; }
    ~Scope() { installed_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    T* previous_;
  };

 private:
  static inline T* installed_ = nullptr;
};

}  // namespace kv::platform
