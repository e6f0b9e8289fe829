#include "input/shell/ui/SizeTest.h"

#include <QLabel>

#include "input/forms/ui/InpWizrd.h"

TSizeTestForm::TSizeTestForm(QWidget* Owner) : QWidget(Owner) {
  hide();
  // The widest line of the inspector's pages at the screen's font.
  Label1 = new QLabel(QString::fromUtf8("Перенос тел с помощью мыши  WWWWWWWW"), this);
  FormCreate();
}

void TSizeTestForm::FormCreate() { PaneWidth = Label1->sizeHint().width() + 30; }
