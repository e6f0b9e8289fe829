// What both solver frames share: the item <-> method tables of their radio
// groups, the restart of the trees after a method change in a pause, the
// wheel-rail contact Jacobian switch of a railway vehicle and the number
// formats of the edits.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct TBdfTree;

// The method of item Index of the non-linear frame (-1 for no item), and the
// item that shows Method (a method not in the list shows item 1).
int32_t NonLinItemMethod(int Index);
int NonLinMethodItem(int32_t Method);
// The same for the linear frame.
int32_t LinItemMethod(int Index);
int LinMethodItem(int32_t Method);

// Every tree starts again at order 1, so that the next step starts the
// method now chosen. Null: no run.
void RestartTreeOrders(const std::vector<TBdfTree*>* Trees);

// x in the general format with Digits significant digits.
QString GeneralText(double x, int32_t Digits);
