// A titled group of radio buttons with one checked item, as the frames and
// windows of the run use it: ItemIndex -1 when none is checked; Click is
// emitted when the user picks an item (not when SetItemIndex is called).
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <functional>
#include <vector>

class TRadioGroup : public QGroupBox {
 public:
  TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent);
  int ItemIndex() const;
  void SetItemIndex(int Index);
  QRadioButton* Item(int Index) const { return Buttons.at(size_t(Index)); }
  int Count() const { return int(Buttons.size()); }
  std::function<void()> OnClick;

 private:
  QButtonGroup* Group;
  std::vector<QRadioButton*> Buttons;
};
