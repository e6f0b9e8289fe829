// The common page of the elements that connect two bodies (joints and the
// force and contact elements): the element list with the two bodies, the
// element's type and its graphic object; bodies are chosen from the model's
// body lists or by clicking a body or a point in the 3D view.
#pragma once

#include "input/forms/ui/DListFrm.h"

#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class TBiLinkElement;
class TBody;
class TVX3DPoint;

class TTwoBodyForm : public TDataListForm {
 public:
  explicit TTwoBodyForm(QWidget* Owner);
  ~TTwoBodyForm() override;

  QComboBox *cbElementType = nullptr, *cbElementGO = nullptr;
  QLineEdit *ceBody1 = nullptr, *ceBody2 = nullptr;
  QMenu* puSelectBody = nullptr;
  QAction *miBody1 = nullptr, *miBody2 = nullptr, *miPoint = nullptr;

  TVX3DPoint* PickedPoint = nullptr;
  TBody* PickedBody = nullptr;
  int32_t ElementType = -1;
  // Candidate bodies: for body 1 the model's bodies (full names), for body 2
  // the same with the External body at position 1.
  std::vector<std::pair<std::string, TBody*>> BodyList, BodyList2;
  // The menu opens at the cursor after a pick (off for tests).
  bool PopupPickMenu = true;

  void cDataModified(QObject* Sender) override;
  void SetCurrentData(TBasicElement* Element) override;
  virtual void cbElementTypeChange();
  virtual void SetElementType(int32_t Index);
  // A body of the lists chosen for body 1 (Tag 0) or body 2 (Tag 1); false
  // for an entry that is not a body.
  virtual bool SelectBody(int32_t Tag, TBody* Body);
  virtual void PreparePickMenu();
  virtual void puPointClick(int32_t Tag);
  // A body or a point picked in the 3D view.
  virtual void ElementPicked(TBasicElement* Element);
  void BuildBodyLists();

  TBiLinkElement* Link() const;

 private:
  void ShowBodies();
  void ShowDataControls(bool Show);
  std::string NameOf(const TBody* Body) const;
};
