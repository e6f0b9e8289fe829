/*
 * Sets up a separate window on top of the general list form: it adds a row with a type combo and
 * has the base create TBFrcList elements named with the prefix wsFrc.
 */
#include "input/forms/ui/FrcWizrd.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "model/ForceLawLists.h"

TFrcWizardForm::TFrcWizardForm(QWidget* Owner) : TDataListForm(Owner) {
  setWindowFlag(Qt::Window, true);
  setWindowTitle(QString::fromUtf8("Мастер силовых элементов"));
  // Qt destroys the form when its window closes, so a pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose, true);
  auto* Row = new QWidget(PanelData);
  auto* H = new QHBoxLayout(Row);
  H->setContentsMargins(4, 0, 4, 0);
  Label1 = new QLabel(QString::fromUtf8("Тип"), Row);
  cbWFrcType = new QComboBox(Row);
  cbWFrcType->setObjectName("cbWFrcType");
  for (const char* Item : {"(Нет)", "Линейный", "Фрикционный", "Точки (числа)", "Точки (выраж.)",
                           "Выражение", "Внешняя функция"})
    cbWFrcType->addItem(QString::fromUtf8(Item));
  H->addWidget(Label1);
  H->addWidget(cbWFrcType, 1);
  // The index of PanelForData is looked up so that the row lands directly above it.
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout()))
    L->insertWidget(L->indexOf(PanelForData), Row);
  NamePrefix = "wsFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TBFrcList(AOwner); };
  connect(cbWFrcType, &QComboBox::activated, this, [this] { cbWFrcTypeChange(); });
  BindComboBox(cbWFrcType);
}
