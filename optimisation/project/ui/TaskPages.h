// What the optimisation and the response-surface windows share about the
// pages of their task: the grid of the open model's initial state (edited
// in place) and the pop-up of the model's subsystems.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QTreeWidget;
class QWidget;

// A grid of the open model's coordinates (column 1) and velocities
// (column 2); an edited cell goes into the state unless *Updating.
QTreeWidget* NewInitialGrid(QWidget* Parent, const bool* Updating);
void FillInitialGrid(QTreeWidget* Grid, bool& Updating);
// Pops up the subsystems of the open model under Edit (2 pixels left and
// up, at least as wide); a pick gives the subsystem's index among the
// simulation subsystems and its dotted path.
void PopupSubsystems(QWidget* Edit,
                     const std::function<void(int32_t Index, const std::string& Path)>& Picked);
