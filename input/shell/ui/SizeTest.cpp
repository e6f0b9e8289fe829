#include "input/shell/ui/SizeTest.h"

#include <QLabel>

#include <algorithm>

#include "input/forms/ui/InpWizrd.h"

TSizeTestForm::TSizeTestForm(QWidget* Owner) : QWidget(Owner) {
  hide();
  // The widest line of the inspector's pages at the screen's font.
  Label1 = new QLabel(QString::fromUtf8("Перенос тел с помощью мыши  WWWWWWWW"), this);
  FormCreate();
}

void TSizeTestForm::FormCreate() { PaneWidth = std::max(200, Label1->sizeHint().width() + 40); }
