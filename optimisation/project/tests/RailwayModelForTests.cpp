// A railway vehicle on a fresh track as the open model, for the tests whose
// own headers cannot meet the railway ones.
#include <memory>

#include "model/PathCoordinate.h"
#include "railway/tests/RailTestSupport.h"

std::shared_ptr<void> OpenRailwayModelForTests() {
  auto* F = new railtest::TConfigFixture;
  IsRailwayModel = true;
  return std::shared_ptr<void>(F, [](void* P) {
    IsRailwayModel = false;
    delete static_cast<railtest::TConfigFixture*>(P);
  });
}
