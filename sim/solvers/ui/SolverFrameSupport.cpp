/*
 * Translates between radio item positions and method codes through two ordered tables, and offers
 * helpers for restarting tree orders and formatting numbers. Reordering a table requires the same
 * change in the captions.
 */
#include "sim/solvers/ui/SolverFrameSupport.h"

#include <array>

#include "foundation/NumUtils.h"
#include "sim/solvers/BdfStep.h"
#include "sim/solvers/IntegrationSettings.h"

namespace {
constexpr std::array<int32_t, 4> NonLinMethods{MethodBDF, MethodABM, MethodPark,
                                               MethodGearNonLinear};
constexpr std::array<int32_t, 3> LinMethods{MethodRungeKutta4, MethodGear2, MethodPark};

template <size_t N>
int32_t ItemMethod(const std::array<int32_t, N>& Table, int Index) {
  return (Index >= 0 && size_t(Index) < N) ? Table[size_t(Index)] : -1;
}
template <size_t N>
int MethodItem(const std::array<int32_t, N>& Table, int32_t Method) {
  for (size_t i = 0; i < N; ++i)
    if (Table[i] == Method) return int(i);
  // An unlisted method selects the second item, whereas ItemMethod answers a bad index with -1.
  return 1;
}
}  // namespace

int32_t NonLinItemMethod(int Index) { return ItemMethod(NonLinMethods, Index); }
int NonLinMethodItem(int32_t Method) { return MethodItem(NonLinMethods, Method); }
int32_t LinItemMethod(int Index) { return ItemMethod(LinMethods, Index); }
int LinMethodItem(int32_t Method) { return MethodItem(LinMethods, Method); }

void RestartTreeOrders(const std::vector<TBdfTree*>* Trees) {
  if (!Trees) return;
  // Setting the order to 1 makes each tree start again from the lowest order; null entries are
  // skipped.
  for (TBdfTree* t : *Trees)
    if (t) t->Order = 1;
}

QString GeneralText(double x, int32_t Digits) {
  return QString::fromStdString(FormatGeneral(x, Digits));
}
