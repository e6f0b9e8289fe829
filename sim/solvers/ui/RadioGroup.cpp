/*
 * Lays out one radio button per caption and uses its position as the button id, so ItemIndex is
 * simply the checked id.
 */
#include "sim/solvers/ui/RadioGroup.h"

#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Caption, Parent), Group(new QButtonGroup(this)) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(6, 4, 6, 4);
  lay->setSpacing(2);
  for (int i = 0; i < Items.size(); ++i) {
    auto* b = new QRadioButton(Items[i], this);
    Group->addButton(b, i);
    lay->addWidget(b);
    Buttons.push_back(b);
  }
  connect(Group, &QButtonGroup::idClicked, this, [this](int) {
    if (OnClick) OnClick();
  });
}

int TRadioGroup::ItemIndex() const { return Group->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
  if (Index >= 0 && Index < Count()) {
    Buttons[size_t(Index)]->setChecked(true);
  } else if (QAbstractButton* b = Group->checkedButton()) {
    // An exclusive group does not let its checked button be cleared, so exclusivity is lifted for
    // a moment; any index out of range, such as -1, leads here.
    Group->setExclusive(false);
    b->setChecked(false);
    Group->setExclusive(true);
  }
}
