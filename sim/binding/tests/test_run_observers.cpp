// The observers of a run: a round of calls sees the list as it stood when
// the round began, whatever the observers add or remove meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/binding/RunObservers.h"

namespace {

int32_t AddOutput(std::function<void(double)> Output) {
  TRunObserver O;
  O.Output = std::move(Output);
  return AddRunObserver(O);
}

TEST(RunObservers, ARoundKeepsTheListItBeganWith) {
  std::vector<std::string> Heard;
  int32_t First = 0, Second = 0, Added = 0;
  // The first removes itself and the second: both are still heard this
  // round. The second adds a third: it is heard from the next round on.
  First = AddOutput([&](double) {
    Heard.push_back("first");
    RemoveRunObserver(First);
    RemoveRunObserver(Second);
  });
  const std::string Payload(64, 'x');  // a capture the call must keep alive
  Second = AddOutput([&, Payload](double) {
    Heard.push_back("second " + std::to_string(Payload.size()));
    if (Added == 0) Added = AddOutput([&](double) { Heard.push_back("third"); });
  });
  RunOutput(0.1);
  EXPECT_EQ(Heard, (std::vector<std::string>{"first", "second 64"}));
  Heard.clear();
  RunOutput(0.2);
  EXPECT_EQ(Heard, (std::vector<std::string>{"third"}));
  RemoveRunObserver(Added);
  Heard.clear();
  RunOutput(0.3);
  EXPECT_TRUE(Heard.empty());
}

TEST(RunObservers, ARoundInsideARoundHearsEveryObserver) {
  std::vector<double> Heard;
  const int32_t Outer = AddOutput([&](double t) {
    Heard.push_back(t);
    if (t < 1) RunOutput(t + 1);  // an observer that starts a round itself
  });
  const int32_t Other = AddOutput([&](double t) { Heard.push_back(-t); });
  RunOutput(0.5);
  RunOutput(2);
  EXPECT_EQ(Heard, (std::vector<double>{0.5, 1.5, -1.5, -0.5, 2, -2}));
  RemoveRunObserver(Outer);
  RemoveRunObserver(Other);
}

TEST(RunObservers, ARefusedStartEndsThoseThatAccepted) {
  std::vector<std::string> Heard;
  TRunObserver A, B;
  A.Start = [](int32_t, bool) { return true; };
  A.End = [&](int32_t Code) {
    Heard.push_back("a end " + std::to_string(Code));
    return 0;
  };
  B.Start = [](int32_t, bool) { return false; };
  B.End = [&](int32_t) {
    Heard.push_back("b end");
    return 0;
  };
  const int32_t IdA = AddRunObserver(A), IdB = AddRunObserver(B);
  EXPECT_FALSE(RunStart(0, false));
  EXPECT_EQ(Heard, (std::vector<std::string>{"a end -1"}));
  RemoveRunObserver(IdB);
  Heard.clear();
  EXPECT_TRUE(RunStart(0, false));
  EXPECT_EQ(RunEnd(0), 0);
  EXPECT_EQ(Heard, (std::vector<std::string>{"a end 0"}));
  RemoveRunObserver(IdA);
}

}  // namespace
