// What the optimisation and the response-surface windows share about the
// pages of their task: the pop-up of the model's subsystems.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// Pops up the subsystems of the open model under Edit (2 pixels left and
// up, at least as wide); a pick gives the subsystem's index among the
// simulation subsystems and its dotted path.
void PopupSubsystems(QWidget* Edit,
                     const std::function<void(int32_t Index, const std::string& Path)>& Picked);
