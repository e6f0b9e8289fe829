// The common page of the elements that connect two bodies (joints and the
// force and contact elements): the element list with the two bodies, the
// element's type and its graphic object; bodies are chosen from the model's
// body lists or by clicking a body or a point in the 3D view.
#pragma once

#include "input/forms/ui/DListFrm.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class TBiLinkElement;
class TBody;
class TElemListFrm;
class TVX3DPoint;
struct TPickerList;
struct TStringList;

// The chooser's list of a model's picker list: "$" lines own their
// sub-lists (freed with FreeElemList).
TStringList* ChooserListOf(const TPickerList& List);

class TTwoBodyForm : public TDataListForm {
 public:
  explicit TTwoBodyForm(QWidget* Owner);
  ~TTwoBodyForm() override;

  QComboBox *cbElementType = nullptr, *cbElementGO = nullptr;
  // The body fields show the full names; a click, the button beside a
  // field, Enter or Down opens the tree of the bodies; nothing can be typed.
  QLineEdit *ceBody1 = nullptr, *ceBody2 = nullptr;
  QToolButton *btnBody1 = nullptr, *btnBody2 = nullptr;
  QMenu* puSelectBody = nullptr;
  QAction *miBody1 = nullptr, *miBody2 = nullptr, *miPoint = nullptr;

  TVX3DPoint* PickedPoint = nullptr;
  TBody* PickedBody = nullptr;
  int32_t ElementType = -1;
  // Candidate bodies as the model's tree of bodies (Base0 first, the
  // bodies of included sub-models under their sub-model): for body 1 and a
  // reference body; for body 2 the same with the External body at position 1.
  std::shared_ptr<TPickerList> BodyList, BodyList2;
  // The tree opened last (it frees itself when closed) and the tag of the
  // field that opened it: 0 body 1, 1 body 2, 3 the reference body.
  TElemListFrm* Chooser = nullptr;
  int32_t ChooserTag = 0;
  // The menu opens at the cursor after a pick (off for tests).
  bool PopupPickMenu = true;

  void cDataModified(QObject* Sender) override;
  void SetCurrentData(TBasicElement* Element) override;
  // The graphic-object box lists the model's graphic objects as they are.
  void FillGraphicObjects();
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
  // Opens the tree of the bodies under the field of Tag with the field's
  // body selected.
  void ceBody1ButtonClick(int32_t Tag);
  // A key in a body field: Enter or Down opens the tree; every key but the
  // focus keys is taken, so that nothing is typed into the field.
  bool ceBody1KeyDown(int32_t Tag, int Key, Qt::KeyboardModifiers Mods);
  // Makes Edit a body field of Tag with its button (Button may be null),
  // in the row of Edit's layout.
  void MakeBodyField(QLineEdit* Edit, QToolButton* Button, int32_t Tag);
  // The reference body of the element (descendants that have one).
  virtual TBody* ReferenceBody() const { return nullptr; }
  // Whether the second body may be the outside body.
  virtual bool OutsideBodyAllowed() const { return true; }
  // Whether Body as body 1 (Tag 1) or body 2 (Tag 2) of the shown element
  // would join a body to itself: the one gate of the menu, the tree and the
  // menu's items.
  bool JoinsItself(int32_t Tag, const TBody* Body) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The body fields by their tags.
  QLineEdit* BodyField(int32_t Tag) const;
  std::vector<std::pair<int32_t, QLineEdit*>> FBodyFields;
  void ShowBodies();
  void ShowDataControls(bool Show);
  std::string NameOf(const TBody* Body) const;
};
