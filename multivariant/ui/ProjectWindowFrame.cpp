/*
 * Builds the Qt widgets that the project windows have in common and hands back pointers to the
 * parts the caller fills or connects. A window first gets its tab widget and close button, then
 * pages and rows are added to it by the other helpers. User actions come back through the
 * callbacks passed in, so the helpers keep no state of their own beyond raising the shared flag
 * that a project window is open.
 */
#include "multivariant/ui/ProjectWindowFrame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/common/ui/ElemListFrm.h"
#include "multivariant/ui/ConditionForms.h"
#include "multivariant/ui/TemplateForm.h"
#include "sim/shell/ShellState.h"

QTabWidget* BuildProjectWindowFrame(QWidget* W, const QString& Title, QPushButton*& Close) {
  W->setWindowTitle(Title);
  ProjectWindowOpen = true;
  auto* Outer = new QVBoxLayout(W);
  auto* Pages = new QTabWidget(W);
  Outer->addWidget(Pages, 1);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch();
  Close = new QPushButton("Закрыть", W);
  Bottom->addWidget(Close);
  Outer->addLayout(Bottom);
  return Pages;
}

QToolButton* HintedButton(QWidget* Parent, const QString& Text, const QString& Hint) {
  auto* B = new QToolButton(Parent);
  B->setText(Text);
  B->setToolTip(Hint);
  return B;
}

void AddOkCancel(QWidget* D, QBoxLayout* Outer, QPushButton*& Ok, QPushButton*& Cancel,
                 const QString& CancelText) {
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Ok = new QPushButton("OK", D);
  Ok->setDefault(true);
  Cancel = new QPushButton(CancelText, D);
  Buttons->addWidget(Ok);
  Buttons->addWidget(Cancel);
  Outer->addLayout(Buttons);
}

TFormExternalConditionsTemplate* AddTemplatePage(QWidget* Owner, QTabWidget* Pages, QWidget*& Page,
                                                 QWidget*& Panel) {
  Page = new QWidget;
  auto* L = new QVBoxLayout(Page);
  Panel = new QWidget(Page);
  // Constructing the layout with Panel as parent installs it, so the layout() call below is not
  // null.
  new QVBoxLayout(Panel);
  Panel->layout()->setContentsMargins(0, 0, 0, 0);
  L->addWidget(Panel);
  auto* Editor = new TFormExternalConditionsTemplate(Owner);
  Editor->hide();
  Editor->EditItem = [](TCustomConditionItem& Item) { return EditConditionItem(Item); };
  // The editor object itself stays hidden and belongs to Owner; its contents appear in Panel.
  Editor->ShowIn(Panel);
  Pages->addTab(Page, "Внешние условия");
  return Editor;
}

QLabel* AddCaptionedLabel(QWidget* Parent, QVBoxLayout* Layout, const QString& Caption) {
  auto* Row = new QHBoxLayout;
  Row->addWidget(new QLabel(Caption, Parent));
  auto* Value = new QLabel(Parent);
  Row->addWidget(Value, 1);
  Layout->addLayout(Row);
  return Value;
}

TElemListFrm* AddParameterPicker(QWidget* Owner, QWidget* Parent, QGroupBox*& Box,
                                 const std::function<void(QTreeWidget*)>& Picked) {
  Box = new QGroupBox("Список параметров", Parent);
  auto* L = new QVBoxLayout(Box);
  auto* Picker = new TElemListFrm(Owner);
  Picker->FreeOnClose = false;
  Picker->hide();
  Picker->OnPick = [Picked](QTreeWidget* T, bool& Close) {
    // The tree stays open for further picks.
    Close = false;
    Picked(T);
  };
  // Adding the tree to the layout moves it out of the hidden picker form into the group box, while
  // the picker object stays with Owner.
  L->addWidget(Picker->TreeView1);
  return Picker;
}

void WatchCommentMemo(QPlainTextEdit* Memo,
                      const std::function<std::vector<std::string>*()>& Comments,
                      const std::function<void()>& Changed) {
  // Memo is also the context object, so the connection ends with it. Comments() is asked at each
  // edit, which lets the target change between edits.
  QObject::connect(Memo, &QPlainTextEdit::textChanged, Memo, [Memo, Comments, Changed] {
    std::vector<std::string>* C = Comments();
    if (!C) return;
    C->clear();
    // An emptied memo still gives one empty line, and "a\nb" gives two lines.
    for (const QString& L : Memo->toPlainText().split('\n')) C->push_back(L.toStdString());
    if (Changed) Changed();
  });
}
