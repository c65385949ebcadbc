// The state layers above the screen library keep per runtime: made on first use, one object of
// each type for the runtime's life, and never shared between two runtimes (two stations).
#include <gtest/gtest.h>

#include <string>

#include "screen/runtime.h"

namespace kv::screen {
namespace {

struct Counter {
  int n = 0;
};
struct Name {
  std::string text = "unset";
};

TEST(LayerStates, OneStateOfEachTypePerRuntime) {
  LayerStates station1, station2;
  Counter& counter = station1.get<Counter>();
  counter.n = 7;
  station1.get<Name>().text = "first";
  EXPECT_EQ(&station1.get<Counter>(), &counter);  // the same object every time
  EXPECT_EQ(station1.get<Counter>().n, 7);
  EXPECT_EQ(station1.get<Name>().text, "first");  // a second type beside the first
  EXPECT_EQ(station2.get<Counter>().n, 0);        // another runtime starts from its own
  EXPECT_EQ(station2.get<Name>().text, "unset");
}

}  // namespace
}  // namespace kv::screen
