// The connection page of a model window: the joints and forces of the
// sub-models that are tied to the outside body, each with the point of the
// main model it is connected to; points are assigned from a picker or by
// picking them in the view, and connections are removed by their tick.
#pragma once

#include <vector>

#include "input/forms/ui/DataFrm.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TElemListFrm;
class TObject;
class TVX3DPoint;
struct TStringList;

// The index of Element's connection in the main model's list, -1 when none.
int32_t ConnectionIndex(TVXSimpleObject* MainModel, const TBasicElement* Element);

class TConnectionForm : public TDataForm {
 public:
  explicit TConnectionForm(QWidget* Owner);
  ~TConnectionForm() override;

  QListWidget* ExtElementList = nullptr;
  QMenu* puConnection = nullptr;
  QAction* itAssignPoint = nullptr;
  // The listed elements, in the order of the items.
  std::vector<TBasicElement*> Listed;
  // The points of the main model offered by the picker.
  TStringList* CandidatePoints = nullptr;
  int32_t SelectedIndex = -1;
  int32_t HintItem = -1;
  TElemListFrm* Picker = nullptr;
  bool PickerOpen = false;

  TVXSimpleObject* MainModel() const;
  // Connects the selected element to Element when it is a point.
  void AssignPoint(TBasicElement* Element);
  // Selects the item of a listed element.
  void SelectElement(TBasicElement* Element);
  void ExtElementListClick();
  // The user toggled the tick of Item.
  void ExtElementListClickCheck(int32_t Item);
  void itAssignPointClick();
  void PointChosen(TObject* Chosen);
  void PickerClosed();
  void FormClose() override;
  // The item text of an element: its name, and for a connected one the
  // body and coordinates of its point (with the point's comment when
  // WithComment).
  std::string ItemText(TBasicElement* Element, bool WithComment) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The objects the event filter watches: the list and its viewport.
  QObject* ExtListWatched = nullptr;
  QObject* ExtViewportWatched = nullptr;
  void StopWatchingList();
  void Fill();
  void SetItemQuietly(int32_t Item, bool Checked, const std::string& Text);
  bool FFilling = false;
};
