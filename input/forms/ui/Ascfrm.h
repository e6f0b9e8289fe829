// The detail form of a triangle mesh (ASC element): its vertices and
// triangles shown in tables, and the smoothing angle, the only value edited.
#pragma once

#include "input/forms/ui/Geform.h"

class QDoubleSpinBox;
class QTableWidget;
class QToolButton;
struct IAscRec;

class TASCForm : public TGEDetailForm {
 public:
  explicit TASCForm(TGrEForm* Editor);
  ~TASCForm() override;
  QTableWidget *PointGrid = nullptr, *FaceGrid = nullptr;
  QDoubleSpinBox* seSmoothAngle = nullptr;
  QToolButton *btnAdd = nullptr, *btnDelete = nullptr, *btnPolyAdd = nullptr,
              *btnPolyDelete = nullptr;

  IAscRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SpinEditChanged(QObject* Sender) override;
  // A picked vertex by its 0-based index: its row becomes current.
  void SelectPickedVertex(int32_t Number);
};
