/*
 * Shows a list of variables as pages of names and comments, edits it by drag and drop, loads and
 * saves it, and exports the values of results as text. A TVarListForm works on a TVariableList it
 * points to, and each points at the other until FormClose cuts both links; the list is deleted
 * with the window just when HeldByForm is set. UpdateView rebuilds the window from the kind and
 * read-only state of the list, ShowPage fills the rows, and the rows point straight at variables
 * owned by the page. The visible part sits in PanelMain, which ShowForm can move into a foreign
 * widget and ReleasePanel brings back. The hooks installed at the end let the lists and the run
 * control reach the window without calling it directly.
 */
#include "sim/variables/ui/windows/VarListForm.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "analysis/statistics/Functionals.h"
#include "elementbase/MessageLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/IconsDataModule.h"
#include "graphs/plot/ui/FilterParForm.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/solvers/ui/AutoVarList.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {

// Numbers of the texts fetched with LoadString. Those with a file name in them,
// TextListFileCaption and TextFileNotWritten, are passed through FormatText.
constexpr int32_t TextListCaption = 3;
constexpr int32_t TextIntervalOrder = 18;
constexpr int32_t TextListFileCaption = 4;
constexpr int32_t TextDeleteVariables = 5;
constexpr int32_t TextDeleteVariablesEnd = 6;
constexpr int32_t TextAbscissaTime = 7;
constexpr int32_t TextRenamePage = 455;
constexpr int32_t TextSaveChanges = 463;
constexpr int32_t TextValuesTitle = 540;
constexpr int32_t TextColumn = 541;
constexpr int32_t TextAbscissaColumn = 542;
constexpr int32_t TextNewPagePrompt = 800;
constexpr int32_t TextAbscissaHint = 851;
constexpr int32_t TextFileNotWritten = 90500;
// Bits of TCustomVariable::GetUsage. The abscissa box asks for bit 2 and the list for bit 4, so a
// variable with usage 6 can be dropped on both, and one with usage 2 on the abscissa box alone.
constexpr uint8_t UsageDrawable = 2;
constexpr uint8_t UsageLists = 4;

// One set of hooks for the whole program. Each member may be empty, so it is tested before each
// call here.
TVariableWindowHooks WindowHooks;

// The mime data holds the address of the drag object as decimal text. The number is looked up with
// Find instead of being cast to a pointer here. Foreign data, a missing format or text that is no
// number gives null, which the DragOver handlers refuse.
TVXCustomDragObject* DragObjectOfMime(const QMimeData* M) {
  if (!M || !M->hasFormat(TExprForm::DragObjectMime)) return nullptr;
  bool Ok = false;
  const qulonglong A = M->data(TExprForm::DragObjectMime).toULongLong(&Ok);
  return Ok ? TVXCustomDragObject::Find(uintptr_t(A)) : nullptr;
}

// Replaces the first "%s" alone; a text without one comes back unchanged and Arg is dropped.
std::string FormatText(int32_t Id, const std::string& Arg) {
  std::string T = LoadString(Id);
  const size_t P = T.find("%s");
  if (P != std::string::npos) T.replace(P, 2, Arg);
  return T;
}

// A number as "d.ddddddddddddddE+dddd": 15 significant digits, the sign of
// the exponent always and at least four exponent digits.
std::string ExponentText(double V) {
  char B[64];
  std::snprintf(B, sizeof B, "%.14E", V);
  std::string T = B;
  const size_t E = T.find('E');
  if (E == std::string::npos) return T;  // inf, nan
  // E + 2 skips the letter and the sign, which "%E" prints in both directions. For 0.5 the text is
  // "5.00000000000000E-01": the digits "01" are padded to "0001", giving "5.00000000000000E-0001".
  // Three-digit exponents get one zero.
  std::string Digits = T.substr(E + 2);
  if (Digits.size() < 4) Digits.insert(0, 4 - Digits.size(), '0');
  return T.substr(0, E + 2) + Digits;
}

// The hook comes first, so a caller can answer even when message boxes are silent; without a hook
// a silent run counts as cancelled. The dialog changes Text only when it is accepted, so it can be
// passed in holding the default.
bool AskInput(const std::string& Caption, const std::string& Prompt, std::string& Text) {
  if (WindowHooks.InputQuery) return WindowHooks.InputQuery(Caption, Prompt, Text);
  if (SilentMessageBoxes()) return false;
  bool Ok = false;
  const QString R =
      QInputDialog::getText(nullptr, Q(Caption), Q(Prompt), QLineEdit::Normal, Q(Text), &Ok);
  if (Ok) Text = S(R);
  return Ok;
}

std::string FileNameOnly(const std::string& Path) { return fs::path(Path).filename().string(); }

// ---------------------------------------------------------------------------
// The list view of the window and the abscissa box: drop targets that hand
// the drag object to the window's handlers.

class TVarListView : public TVXListView {
 public:
  // Drops reach a scroll area through its viewport, so the viewport has to accept them as well as
  // the view.
  TVarListView(TVarListForm* AForm, QWidget* Parent) : TVXListView(Parent), Form(AForm) {
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    viewport()->setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* E) override { Over(E); }
  void dragMoveEvent(QDragMoveEvent* E) override { Over(E); }
  // The form is asked again at the drop, because its Locked state decides and the answer given
  // while moving is not kept.
  void dropEvent(QDropEvent* E) override {
    if (TVXCustomDragObject* D = DragObjectOfMime(E->mimeData()); D && Form->ListViewDragOver(D)) {
      Form->ListViewDragDrop(D);
      E->acceptProposedAction();
    } else {
      E->ignore();
    }
  }
  // The form numbers the variables before the base class takes over the drag, so the dragged
  // variables carry the numbers of the current list.
  void startDrag(Qt::DropActions Actions) override {
    Form->ListViewStartDrag();
    TVXListView::startDrag(Actions);
  }
  // Delete is consumed here even when the form refuses or the user declines; other keys go on to
  // the base class.
  void keyPressEvent(QKeyEvent* E) override {
    if (E->key() == Qt::Key_Delete) {
      Form->ListViewDeleteRows();
      return;
    }
    TVXListView::keyPressEvent(E);
  }

 private:
  // Takes enter events as well as move events, since QDragEnterEvent derives from QDragMoveEvent.
  void Over(QDragMoveEvent* E) {
    if (Form->ListViewDragOver(DragObjectOfMime(E->mimeData())))
      E->acceptProposedAction();
    else
      E->ignore();
  }
  TVarListForm* Form;
};

// Replaces the line edit's own drag handling, so ordinary dragged text is refused: it yields no
// drag object. The box is read-only to the keyboard and changes through a drop, the button beside
// it or UpdateView.
class TAbscissaEdit : public QLineEdit {
 public:
  TAbscissaEdit(TVarListForm* AForm, QWidget* Parent) : QLineEdit(Parent), Form(AForm) {
    setReadOnly(true);
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* E) override { Over(E); }
  void dragMoveEvent(QDragMoveEvent* E) override { Over(E); }
  void dropEvent(QDropEvent* E) override {
    if (TVXCustomDragObject* D = DragObjectOfMime(E->mimeData());
        D && Form->ceAbscissaDragOver(D)) {
      Form->ceAbscissaDragDrop(D);
      E->acceptProposedAction();
    }
  }

 private:
  void Over(QDragMoveEvent* E) {
    if (Form->ceAbscissaDragOver(DragObjectOfMime(E->mimeData())))
      E->acceptProposedAction();
    else
      E->ignore();
  }
  TVarListForm* Form;
};

}  // namespace

// Hands back the previous hooks, so a caller can put its own in for a while and restore the old
// ones afterwards.
TVariableWindowHooks SetVariableWindowHooks(TVariableWindowHooks Hooks) {
  TVariableWindowHooks Old = std::move(WindowHooks);
  WindowHooks = std::move(Hooks);
  return Old;
}

const TVariableWindowHooks& VariableWindowHooks() { return WindowHooks; }

// ---------------------------------------------------------------------------
// The interval dialog

TFormVarListFilter::TFormVarListFilter(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Настройки интервала");
  gbFilter = new QGroupBox(this);
  cbFilter = new QCheckBox("Установить", gbFilter);
  l1 = new QLabel("[", gbFilter);
  ceFilter_Min = new QLineEdit(gbFilter);
  l2 = new QLabel(";", gbFilter);
  ceFilter_Max = new QLineEdit(gbFilter);
  l3 = new QLabel("]", gbFilter);
  btnApplyEx = new QPushButton("Применить", gbFilter);
  btnApplyEx->hide();
  auto* Row = new QHBoxLayout;
  for (QWidget* W : std::initializer_list<QWidget*>{l1, ceFilter_Min, l2, ceFilter_Max, l3})
    Row->addWidget(W);
  auto* G = new QVBoxLayout(gbFilter);
  auto* Top = new QHBoxLayout;
  Top->addWidget(cbFilter);
  Top->addStretch();
  Top->addWidget(btnApplyEx);
  G->addLayout(Top);
  G->addLayout(Row);
  BtnOK = new QPushButton("Применить", this);
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton("Отменить", this);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(BtnOK);
  Buttons->addWidget(BtnCancel);
  auto* L = new QVBoxLayout(this);
  L->addWidget(gbFilter);
  L->addLayout(Buttons);
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Toggling the box counts as a finished edit too: the fields are enabled or disabled first, then
  // OnChange is told with the box as sender.
  connect(cbFilter, &QCheckBox::toggled, this, [this] {
    cbFilterClick();
    ceFilter_MinExit(cbFilter);
  });
  for (QLineEdit* E : {ceFilter_Min, ceFilter_Max}) {
    // textEdited reports typing but not setText, so filling the fields from code does not count as
    // a change by the user.
    connect(E, &QLineEdit::textEdited, this, [this] { ceFilter_MinChange(); });
    connect(E, &QLineEdit::editingFinished, this, [this, E] { ceFilter_MinExit(E); });
  }
  connect(btnApplyEx, &QPushButton::clicked, this, [this] { btnApplyExClick(); });
  cbFilterClick();
}

void TFormVarListFilter::cbFilterClick() {
  const bool On = cbFilter->isChecked();
  for (QWidget* W : std::initializer_list<QWidget*>{ceFilter_Min, ceFilter_Max, l1, l2, l3})
    W->setEnabled(On);
  if (!Quiet) btnApplyEx->setVisible(true);
}

void TFormVarListFilter::ceFilter_MinChange() {
  if (cbFilter->isChecked() && !Quiet) btnApplyEx->setVisible(true);
}

// Without an OnChange handler nobody follows the edits live, and leaving a field has no effect.
void TFormVarListFilter::ceFilter_MinExit(QObject* Sender) {
  if (!OnChange) return;
  OnChange(Sender);
  if (cbFilter->isChecked() && !Quiet) btnApplyEx->setVisible(true);
}

// The button is hidden before OnApply runs, so a change made inside the handler can bring it back.
void TFormVarListFilter::btnApplyExClick() {
  btnApplyEx->hide();
  if (OnApply) OnApply(btnApplyEx);
}

// Equal bounds pass: 3 and 3 is accepted, 5 and 3 is refused with a message and the focus on the
// lower bound. The order is checked whether or not the interval is switched on.
bool TFormVarListFilter::Validate() {
  double Min = 0, Max = 0;
  ParseFloat(S(ceFilter_Min->text()), Min);
  ParseFloat(S(ceFilter_Max->text()), Max);
  if (Min > Max) {
    ceFilter_Min->setFocus();
    ShowMessageBox(LoadString(TextIntervalOrder), mtError, {mbOK});
    return false;
  }
  return true;
}

// A refused interval leaves the dialog open, with the typed values still there.
void TFormVarListFilter::BtnOKClick() {
  if (Validate()) accept();
}

// ---------------------------------------------------------------------------
// The page-settings panel

TGroupParamForm::TGroupParamForm(QWidget* Owner) : QWidget(Owner) {
  // This widget stays hidden and serves as the owner of the handlers. What the user sees is
  // PanelForGroupParams, which TVarListForm moves into its own layout.
  hide();
  PanelForGroupParams = new QWidget(this);
  auto* L = new QHBoxLayout(PanelForGroupParams);
  L->setContentsMargins(2, 2, 2, 2);
  L->addWidget(new QLabel("Функционал", PanelForGroupParams));
  cbFunctional = new QComboBox(PanelForGroupParams);
  L->addWidget(cbFunctional);
  L->addWidget(new QLabel("Ед. изм.", PanelForGroupParams));
  cbUnit = new QComboBox(PanelForGroupParams);
  // The position in this list is the value stored in Page->Unit, 0 for the first item up to 4 for
  // the last, so reordering the items would change the meaning of stored pages.
  cbUnit->addItems({"1", "Кило", "Мега", "Милли", "Микро"});
  L->addWidget(cbUnit);
  cbUseFilter = new QCheckBox("Фильтр", PanelForGroupParams);
  L->addWidget(cbUseFilter);
  btnFilterParams = new QPushButton("Параметры", PanelForGroupParams);
  L->addWidget(btnFilterParams);
  L->addStretch();
  PopupMenu1 = new QMenu(PanelForGroupParams);
  QMenu* All = PopupMenu1->addMenu("Назначить всем");
  N2 = All->addAction("Единицу измерения");
  // The data of the three actions is the setting number that ApplyPageSettingToAll passes to
  // CopyPageSetting: 1 for the unit, 2 for the functional, 0 for the filter parameters.
  N2->setData(1);
  N3 = All->addAction("Функционал");
  N3->setData(2);
  N1 = All->addAction("Параметры фильтра");
  N1->setData(0);
  for (QAction* A : {N1, N2, N3})
    connect(A, &QAction::triggered, this, [this, A] {
      if (OnAssignToAll) OnAssignToAll(A);
    });
  PanelForGroupParams->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PanelForGroupParams, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenu1->popup(PanelForGroupParams->mapToGlobal(P)); });
  // The boxes are filled before their signals are connected, because adding the first item to an
  // empty combo box already changes its current index.
  std::vector<std::string> Names;
  GetFunctionalNames(Names);
  for (const auto& N : Names) cbFunctional->addItem(Q(N));
  connect(cbFunctional, &QComboBox::currentIndexChanged, this, [this] { cbFunctionalChange(); });
  connect(cbUnit, &QComboBox::currentIndexChanged, this, [this] { cbUnitChange(); });
  connect(cbUseFilter, &QCheckBox::toggled, this, [this] { cbUseFilterClick(); });
  connect(btnFilterParams, &QPushButton::clicked, this, [this] { btnFilterParamsClick(); });
}

void TGroupParamForm::SetPage(TVarPageInfo* Page) {
  // While this is set, the changes made to the combo boxes below are not taken for the user's and
  // do not reach OnChange. The filter box needs no such guard: its handler compares with the page
  // and finds no difference.
  FUpdating = true;
  FPage = Page;
  if (Page == nullptr) return;
  const std::string Name = FoldCase(TrimText(Page->Functional));
  // The functional is matched by name without regard to case or outer blanks.
  int I = -1;
  for (int k = 0; k < cbFunctional->count() && I < 0; ++k)
    if (FoldCase(TrimText(S(cbFunctional->itemText(k)))) == Name) I = k;
  // An unknown name falls back to the first functional, and the page itself is changed to match,
  // without OnChange, so that the box and the page agree.
  if (I < 0 && cbFunctional->count() > 0) {
    I = 0;
    Page->Functional = S(cbFunctional->itemText(0));
  }
  cbFunctional->setCurrentIndex(I);
  if (Page->Unit >= 0 && Page->Unit < cbUnit->count()) {
    cbUnit->setCurrentIndex(Page->Unit);
    cbUseFilter->setChecked(Page->UseFilter);
  }
  FUpdating = false;
}

void TGroupParamForm::Changed(QObject* Sender) {
  if (OnChange) OnChange(Sender);
}

void TGroupParamForm::cbFunctionalChange() {
  if (FUpdating || !FPage || cbFunctional->currentIndex() < 0) return;
  const std::string Text = S(cbFunctional->currentText());
  // Picking the functional the page already has is no change and is not reported. The same rule
  // holds for the unit, the filter box and the filter parameters.
  if (SameText(TrimText(Text), TrimText(FPage->Functional))) return;
  FPage->Functional = Text;
  Changed(cbFunctional);
}

void TGroupParamForm::cbUnitChange() {
  if (FUpdating || !FPage || cbUnit->currentIndex() < 0 || cbUnit->currentIndex() == FPage->Unit)
    return;
  FPage->Unit = cbUnit->currentIndex();
  Changed(cbUnit);
}

void TGroupParamForm::cbUseFilterClick() {
  if (!FPage || FPage->UseFilter == cbUseFilter->isChecked()) return;
  FPage->UseFilter = cbUseFilter->isChecked();
  Changed(cbUseFilter);
}

void TGroupParamForm::btnFilterParamsClick() {
  if (FUpdating || !FPage) return;
  // A copy is edited, so a cancelled dialog leaves the page as it was. EditFilter, when set, takes
  // the place of the dialog.
  TFilterParams P = FPage->Filter;
  bool Ok;
  if (EditFilter) {
    Ok = EditFilter(P);
  } else {
    TFilterParForm F(this);
    F.SetFilterParams(P);
    Ok = F.exec() == QDialog::Accepted;
    P = F.Params;
  }
  if (!Ok || SameFilterParams(P, FPage->Filter)) return;
  FPage->Filter = P;
  Changed(btnFilterParams);
}

// ---------------------------------------------------------------------------
// The window

TVarListForm::TVarListForm(QWidget* Owner) : QWidget(Owner) {
  // Closing the window deletes it, so windows must be made with new, and a pointer to one may not
  // be used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q(LoadString(TextListCaption)));
  if (IconsDataModule) setWindowIcon(IconsDataModule->Icon(5));
  resize(360, 420);
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  PanelMain = new QWidget(this);
  Outer->addWidget(PanelMain);
  auto* Main = new QVBoxLayout(PanelMain);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->setSpacing(2);

  PanelTools = new QWidget(PanelMain);
  auto* Tools = new QHBoxLayout(PanelTools);
  Tools->setContentsMargins(2, 2, 2, 2);
  Tools->setSpacing(1);
  // Makes a flat button and appends it to the tool row; the buttons therefore stand in the order
  // of the calls.
  auto Button = [&](const char* Text, const char* Hint) {
    auto* B = new QToolButton(PanelTools);
    B->setText(Text);
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    Tools->addWidget(B);
    return B;
  };
  btnSave = Button("Сохр.", "Сохранить в файл");
  btnNewPage = Button("+", "Добавить закладку");
  btnDelPage = Button("−", "Удалить закладку");
  btnChangeName = Button("Имя", "Переименовать закладку");
  btnCancel = Button("Сброс", "Сбросить рассчитанные переменные");
  btnCancel->hide();
  btnOpen = Button("Откр.", "Загрузить из файла");
  btnShowAdditionalPanel = Button("Настр.", "Показать/скрыть дополнительные настройки");
  btnShowAdditionalPanel->setCheckable(true);
  edTrgName = new QLineEdit(PanelTools);
  edTrgName->setToolTip("Имя файла для записи автоматически \r\nрассчитываемых переменных");
  edTrgName->hide();
  Tools->addWidget(edTrgName, 1);
  Tools->addStretch();
  Main->addWidget(PanelTools);

  TabControl = new QTabBar(PanelMain);
  TabControl->setExpanding(false);
  TabControl->setUsesScrollButtons(false);
  Main->addWidget(TabControl);
  PanelForGroupParams = new QWidget(PanelMain);
  // The panel needs its layout now, because the page settings are added to it once GroupForm
  // exists.
  new QVBoxLayout(PanelForGroupParams);
  PanelForGroupParams->layout()->setContentsMargins(0, 0, 0, 0);
  PanelForGroupParams->hide();
  Main->addWidget(PanelForGroupParams);

  ListView = new TVarListView(this, PanelMain);
  ListView->setHeaderHidden(false);
  ListView->setColumnCount(2);
  ListView->setHeaderLabels({"Имя", "Комментарий"});
  ListView->setColumnWidth(0, 121);
  ListView->header()->setStretchLastSection(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  Main->addWidget(ListView, 1);

  PanelAbscissa = new QWidget(PanelMain);
  auto* AL = new QVBoxLayout(PanelAbscissa);
  AL->setContentsMargins(2, 0, 2, 2);
  gbAbscissa = new QGroupBox("Откладывать по абсциссе", PanelAbscissa);
  auto* GL = new QHBoxLayout(gbAbscissa);
  GL->setContentsMargins(6, 2, 6, 4);
  ceAbscissa = new TAbscissaEdit(this, gbAbscissa);
  ceAbscissaButton = new QToolButton(gbAbscissa);
  ceAbscissaButton->setText("t");
  ceAbscissaButton->setToolTip(Q(LoadString(TextAbscissaHint)));
  GL->addWidget(ceAbscissa, 1);
  GL->addWidget(ceAbscissaButton);
  AL->addWidget(gbAbscissa);
  PanelAbscissa->hide();
  Main->addWidget(PanelAbscissa);

  PopupMenuCopyTo = new QMenu(this);
  miLoadFromFile = PopupMenuCopyTo->addAction("Загрузить из файла");
  miSaveToFile = PopupMenuCopyTo->addAction("Сохранить в файл");
  miAddSheet = PopupMenuCopyTo->addAction("Добавить вкладку");
  miEditSheet = PopupMenuCopyTo->addAction("Редактировать вкладку");
  miDeleteSheet = PopupMenuCopyTo->addAction("Удалить вкладку");
  miSeparator = PopupMenuCopyTo->addSeparator();
  miCopyToBuffer = PopupMenuCopyTo->addAction("Копировать в буфер как текст");
  miSaveToTextFile = PopupMenuCopyTo->addAction("Сохранить в текстовый файл");
  miSeparator1 = PopupMenuCopyTo->addSeparator();
  miIntervalOption = PopupMenuCopyTo->addAction("Настройки интервала");

  // GroupForm belongs to the window, but adding its panel to the layout gives that panel a new
  // parent inside PanelMain. The settings thus travel along when PanelMain is docked elsewhere.
  GroupForm = new TGroupParamForm(this);
  PanelForGroupParams->layout()->addWidget(GroupForm->PanelForGroupParams);
  GroupForm->OnAssignToAll = [this](QObject* Sender) { ApplyPageSettingToAll(Sender); };

  connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
  connect(miSaveToFile, &QAction::triggered, this, [this] { btnSaveClick(); });
  connect(btnNewPage, &QToolButton::clicked, this, [this] { btnNewPageClick(); });
  connect(miAddSheet, &QAction::triggered, this, [this] { btnNewPageClick(); });
  connect(btnDelPage, &QToolButton::clicked, this, [this] { DeletePage(); });
  connect(miDeleteSheet, &QAction::triggered, this, [this] { DeletePage(); });
  connect(btnChangeName, &QToolButton::clicked, this, [this] { btnChangeNameClick(); });
  connect(miEditSheet, &QAction::triggered, this, [this] { btnChangeNameClick(); });
  connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
  connect(miLoadFromFile, &QAction::triggered, this, [this] { btnOpenClick(); });
  connect(btnShowAdditionalPanel, &QToolButton::clicked, this,
          [this] { btnShowAdditionalPanelClick(); });
  // This serves the user's clicks on a tab. Code that changes the tabs blocks the signal and calls
  // ShowPage itself.
  connect(TabControl, &QTabBar::currentChanged, this, [this] { TabControlChange(); });
  connect(ceAbscissaButton, &QToolButton::clicked, this, [this] { ceAbscissaButtonClick(); });
  // Enter emits returnPressed and then editingFinished, so edTrgNameExit runs last and TargetName
  // ends as the result of FileNameToFirstDot.
  connect(edTrgName, &QLineEdit::editingFinished, this, [this] { edTrgNameExit(); });
  connect(edTrgName, &QLineEdit::returnPressed, this, [this] { edTrgNameEnter(); });
  connect(miCopyToBuffer, &QAction::triggered, this, [this] { miCopyToBufferClick(); });
  connect(miSaveToTextFile, &QAction::triggered, this, [this] { miSaveToTextFileClick(); });
  connect(miIntervalOption, &QAction::triggered, this, [this] { miIntervalOptionClick(); });
  // The items are set for the kind of list before the menu opens; their state is not kept up to
  // date in between.
  connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenuCopyToPopup();
    PopupMenuCopyTo->popup(ListView->viewport()->mapToGlobal(P));
  });
}

TVarListForm::~TVarListForm() {
  // A window that is deleted without having been closed still has to free its list or unlink
  // itself from it, and to tell its listeners.
  if (!FClosed) FormClose();
}

// Does not settle ownership: whether the list goes with the window depends on its HeldByForm flag
// when the window closes.
void TVarListForm::SetList(TVariableList* AList) {
  List = AList;
  UpdateView();
}

void TVarListForm::UpdateView() {
  // PanelMain becomes null when a host it was docked in is destroyed. The list view and the tabs
  // are its children and have gone with it, so nothing below may be touched then.
  if (List == nullptr || !PanelMain) return;
  ListView->clear();
  {
    // Each removed or added tab can change the current one, and the signal would fill the view
    // from a page in the middle of the rebuild.
    const QSignalBlocker B(TabControl);
    while (TabControl->count() > 0) TabControl->removeTab(0);
    for (const auto& P : List->Pages) TabControl->addTab(Q(P->Name));
  }
  const QString White = "QTreeView { background: white; }";
  const QString Silver = "QTreeView { background: silver; }";
  // The kind decides who may edit. Results are forced to read-only and lists of other kinds to
  // editable, whereas the recording list keeps its own ReadOnly flag, which also shows the reset
  // button in place of the edit tools.
  switch (List->ListKind) {
    case lkRecording:
      ListView->setStyleSheet(List->ReadOnly ? Silver : White);
      LockEditing(List->ReadOnly);
      // In compact view 2 the tools make way for the abscissa box; otherwise the abscissa box
      // appears once the recording list is read-only.
      if (List->CompactView == 2) {
        PanelTools->setVisible(false);
        PanelAbscissa->setVisible(true);
      } else {
        PanelTools->setVisible(true);
        PanelAbscissa->setVisible(List->ReadOnly);
      }
      ShowEditTools(!List->ReadOnly);
      List->NumberVariables(List->ReadOnly);
      break;
    case lkResult:
      ListView->setStyleSheet(Silver);
      List->ReadOnly = true;
      ApplyListState();
      List->NumberVariables(true);
      LockEditing(true);
      PanelAbscissa->setVisible(true);
      break;
    default:
      ListView->setStyleSheet(White);
      List->ReadOnly = false;
      ApplyListState();
      List->NumberVariables(false);
      LockEditing(false);
      PanelAbscissa->setVisible(false);
      break;
  }
  // Each rebuild puts the abscissa back to time, column 0, closes the page settings and returns to
  // the first page, so a choice made earlier does not survive a refresh.
  ceAbscissa->setText(Q(LoadString(TextAbscissaTime)));
  List->SetAbscissa(0);
  PanelForGroupParams->setVisible(false);
  btnShowAdditionalPanel->setChecked(false);
  ShowPage(0);
}

// Both compact views hide the page settings and their button. In the full view the button is there
// for an editable list, and a read-only list also has an open panel closed.
void TVarListForm::ApplyListState() {
  if (List == nullptr || !PanelMain) return;
  if (List->CompactView == 1 || List->CompactView == 2) {
    btnShowAdditionalPanel->setVisible(false);
    PanelForGroupParams->setVisible(false);
  } else {
    btnShowAdditionalPanel->setVisible(!List->ReadOnly);
    if (List->ReadOnly) PanelForGroupParams->setVisible(false);
  }
}

void TVarListForm::ShowPage(int32_t Index) {
  // An index without a page is ignored, including the -1 of an empty tab bar.
  if (List == nullptr || Index < 0 || size_t(Index) >= List->Pages.size()) return;
  {
    const QSignalBlocker B(TabControl);
    TabControl->setCurrentIndex(Index);
  }
  ListView->clear();
  // Row i stands for Variables[i], and its item keeps a bare pointer to the variable.
  // ListViewDeleteRows relies on this order, and code that destroys variables has to remove or
  // rebuild the rows.
  for (const auto& V : List->Pages[size_t(Index)]->Variables) {
    auto* Item = new QTreeWidgetItem(ListView);
    Item->setText(0, Q(V->GetName()));
    Item->setText(1, Q(V->GetComment()));
    TVXListView::SetVariable(Item, V.get());
  }
  GroupForm->SetPage(List->Pages[size_t(Index)].get());
}

bool TVarListForm::LoadList(const std::string& FileName) {
  if (List == nullptr) return false;
  // A file that does not read whole is refused (its reader said why) before
  // the window's list is touched: what the window showed stays, and nothing
  // of the file can be saved back with less.
  {
    // The trial list lives just for this block and is gone before the real one is cleared, at the
    // price of reading the file twice.
    TVariableList Probe;
    Probe.CheckOnLoad = false;
    if (!Probe.LoadFromFile(FileName)) return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  List->Clear();
  List->SetFileName(FileName);
  const bool Ok = List->LoadFromFile(FileName);
  // The recording list keeps its kind whatever it loads; for others the ending decides, without
  // regard to case. "run.TGR" gives position 3, and 3 + 4 equals its length 7, so it is a result;
  // "a.tgr.var" gives 1 + 4 against 9 and is an ordinary list.
  if (List->ListKind != lkRecording) {
    const std::string Lower = AsciiLower(FileNameOnly(FileName));
    const size_t P = Lower.find(".tgr");
    List->SetListKind(P != std::string::npos && P + 4 == Lower.size() ? lkResult : lkOther);
  }
  // Results of a run that did not finish end early: the user is told.
  if (Ok && List->ListKind == lkResult && ResultListUnfinished(FileName)) {
    // The wait cursor is lifted for the message and set again after it, which keeps the calls
    // paired with the final restore.
    QApplication::restoreOverrideCursor();
    LoggedMessageDlg(ResultListUnfinishedText(FileName), mtWarning, TMsgDlgButtons{mbOK});
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  UpdateView();
  ShowPage(0);
  QApplication::restoreOverrideCursor();
  return Ok;
}

void TVarListForm::DeletePage() {
  if (List == nullptr) return;
  // The last page is not removed but replaced by an empty new one, so a page remains for dropped
  // variables to go to.
  if (TabControl->count() <= 1) {
    List->Pages.clear();
    List->Pages.push_back(std::make_unique<TVarPageInfo>());
    const QSignalBlocker B(TabControl);
    while (TabControl->count() > 0) TabControl->removeTab(0);
    TabControl->addTab(Q(List->Pages[0]->Name));
    ShowPage(0);
  } else {
    const int32_t I = TabControl->currentIndex();
    if (I < 0 || size_t(I) >= List->Pages.size()) return;
    // This destroys the variables of the page while the rows still point at them; ShowPage below
    // clears those rows.
    List->Pages.erase(List->Pages.begin() + I);
    {
      const QSignalBlocker B(TabControl);
      TabControl->removeTab(I);
    }
    // The page that moved into the gap is shown, or the new last one. With three pages, deleting
    // index 2 shows min(2, 1) = 1, and deleting index 0 shows 0.
    ShowPage(std::min<int32_t>(I, int32_t(List->Pages.size()) - 1));
  }
  Modified = true;
}

// The list gets a variable of its own, so the source of a drag may change or delete the original
// later.
void TVarListForm::AddCopy(TCustomVariable* Variable) {
  auto* Copy = new TCustomVariable;
  Copy->Assign(*Variable, -1);
  AddVariable(Copy);
}

// Takes ownership of Variable in each case: the current page keeps it, or it is deleted when there
// is no page to put it on. The row is appended together with it, which keeps rows and variables in
// step.
void TVarListForm::AddVariable(TCustomVariable* Variable) {
  const int32_t I = std::max(TabControl->currentIndex(), 0);
  if (List == nullptr || size_t(I) >= List->Pages.size()) {
    delete Variable;
    return;
  }
  List->Pages[size_t(I)]->Variables.emplace_back(Variable);
  auto* Item = new QTreeWidgetItem(ListView);
  Item->setText(0, Q(Variable->GetName()));
  Item->setText(1, Q(Variable->GetComment()));
  TVXListView::SetVariable(Item, Variable);
}

// Leaves the open button alone. Locked also makes the list refuse drops and the Delete key, which
// disabling the buttons would not do.
void TVarListForm::LockEditing(bool On) {
  for (QToolButton* B : {btnSave, btnNewPage, btnDelPage, btnChangeName}) B->setEnabled(!On);
  Locked = On;
}

void TVarListForm::ShowEditTools(bool On) {
  for (QToolButton* B : {btnOpen, btnSave, btnNewPage, btnDelPage, btnChangeName})
    B->setVisible(On);
  for (QAction* A : {miLoadFromFile, miSaveToFile, miAddSheet, miDeleteSheet, miEditSheet})
    A->setVisible(On);
  btnCancel->setVisible(!On);
}

// Unlike LockEditing this covers opening and the menu actions too, and does not change Locked.
void TVarListForm::DisableCommands(bool On) {
  for (QToolButton* B : {btnOpen, btnSave, btnNewPage, btnDelPage, btnChangeName})
    B->setEnabled(!On);
  for (QAction* A : {miLoadFromFile, miSaveToFile, miAddSheet, miDeleteSheet, miEditSheet})
    A->setEnabled(!On);
}

void TVarListForm::ShowPageSettings(bool On) { PanelForGroupParams->setVisible(On); }

std::string TVarListForm::GetValuesText() const {
  const std::string P = CommentPrefix;
  std::string T = P + LoadString(TextValuesTitle) + "\n";
  T += P + LoadString(TextColumn) + " 1 - " + LoadString(TextAbscissaColumn) + "\n";
  TSingleArray X;
  std::vector<TSingleArray> Ys;
  // Column 1 is the abscissa, so the variables start at 2. With the first and third rows selected
  // they become columns 2 and 3.
  int32_t Column = 2;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* Item = ListView->topLevelItem(i);
    if (!Item->isSelected()) continue;
    TCustomVariable* V = TVXListView::VariableOf(Item);
    // Numbered by the column of the table, whatever rows are selected.
    T += P + LoadString(TextColumn) + " " + std::to_string(Column++) + " - " + S(Item->text(0)) +
         " [" + S(Item->text(1)) + "]\n";
    TSingleArray AX, AY;
    // A row without a variable still adds an empty series, so the headings and the columns below
    // stay in step.
    if (V != nullptr) V->GetValues(AX, AY);
    X = std::move(AX);
    Ys.push_back(std::move(AY));
  }
  T += P + "\n";
  // The abscissa sets the number of rows. Without a selected row it is empty and the text ends
  // after the headings.
  for (size_t j = 0; j < X.size(); ++j) {
    T += ExponentText(X[j]);
    // A variable with fewer values than the abscissa gets empty cells.
    for (const auto& Y : Ys) {
      T += ' ';
      if (j < Y.size()) T += ExponentText(Y[j]);
    }
    T += "\n";
  }
  return T;
}

void TVarListForm::ApplyPageSettingToAll(QObject* Sender) {
  // The sender must be one of the menu actions, since its data carries the setting number;
  // anything else is ignored.
  auto* A = qobject_cast<QAction*>(Sender);
  if (A == nullptr || List == nullptr) return;
  List->CopyPageSetting(A->data().toInt(), TabControl->currentIndex());
}

void TVarListForm::btnNewPageClick() {
  if (List == nullptr) return;
  std::string Name = LoadString(TextNewPage);
  if (!AskInput(S(windowTitle()), LoadString(TextNewPagePrompt), Name)) return;
  // Page names are cut to 255 characters, here and when a page is renamed.
  Name = FirstCharacters(Name, 255);
  auto Page = std::make_unique<TVarPageInfo>();
  Page->Name = Name;
  List->Pages.push_back(std::move(Page));
  {
    // The page is already in the list, but the switch to it is left to the ShowPage call below,
    // not to the signal of the tab bar.
    const QSignalBlocker B(TabControl);
    TabControl->addTab(Q(Name));
  }
  ShowPage(int32_t(List->Pages.size()) - 1);
  Modified = true;
}

void TVarListForm::btnChangeNameClick() {
  const int32_t I = TabControl->currentIndex();
  if (List == nullptr || I < 0 || size_t(I) >= List->Pages.size()) return;
  std::string Name = S(TabControl->tabText(I));
  if (AskInput(S(windowTitle()), LoadString(TextRenamePage), Name)) {
    Name = FirstCharacters(Name, 255);
    TabControl->setTabText(I, Q(Name));
    List->Pages[size_t(I)]->Name = Name;
  }
  Modified = true;
}

// Returns true only when the file was written; a cancelled dialog and a failed write both give
// false, which btnOpenClick takes as a reason not to replace the list. Modified is cleared on
// success alone.
bool TVarListForm::SaveList() {
  if (List == nullptr) return false;
  std::string Dir = GetModelDir();
  std::string Name = FileNameOnly(List->GetFileName());
  // A list that has no file yet is offered under the name of the model.
  if (Name.empty()) Name = CurrentModelName + ".var";
  if (!ExecuteFileDialog(Dir, Name, "*.var", false, 0)) return false;
  // The dialog has asked before an existing file is replaced.
  const std::string Path = (fs::path(Dir) / Name).string();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  List->SetFileName(Path);
  const bool Ok = List->SaveToFile(Path);
  QApplication::restoreOverrideCursor();
  if (!Ok) {
    ShowMessageBox(FormatText(TextFileNotWritten, Path), mtError, {mbOK});
    return false;
  }
  setWindowTitle(Q(FormatText(TextListFileCaption, Name)));
  Modified = false;
  edTrgName->setText(Q(FileNameToFirstDot(Name)));
  return true;
}

void TVarListForm::btnSaveClick() { SaveList(); }

bool TVarListForm::btnOpenClick() {
  if (List == nullptr) return false;
  if (Modified) {
    const int32_t R =
        ShowMessageBox(LoadString(TextSaveChanges), mtConfirmation, {mbYes, mbNo, mbCancel});
    if (R == mrCancel) return false;
    // When the user wants to save but the saving is cancelled or fails, opening stops here and the
    // changes stay in the window.
    if (R == mrYes && !SaveList()) return false;
  }
  std::string Dir = GetModelDir();
  std::string Name = CurrentModelName + ".var";
  // Result lists (.tgr) are offered as well unless this is the recording list.
  if (!OpenFileDialog(Dir, Name, "*.var", "var", true, List->ListKind == lkRecording ? 0 : 1))
    return false;
  const std::string Path = (fs::path(Dir) / Name).string();
  DialogFolder = Dir;
  // A refused file leaves the title, the target name and the Modified flag as they were.
  if (!LoadList(Path)) return false;
  setWindowTitle(Q(FormatText(TextListFileCaption, Name)));
  edTrgName->setText(Q(FileNameToFirstDot(Name)));
  TargetName = S(edTrgName->text());
  Modified = false;
  return true;
}

// Makes the list editable again after a run; the rebuild then exchanges the reset button for the
// edit tools.
void TVarListForm::btnCancelClick() {
  if (List == nullptr) return;
  List->SetReadOnly(false);
  UpdateView();
}

void TVarListForm::btnShowAdditionalPanelClick() {
  ShowPageSettings(btnShowAdditionalPanel->isChecked());
}

void TVarListForm::TabControlChange() { ShowPage(TabControl->currentIndex()); }

bool TVarListForm::ListViewDragOver(const TVXCustomDragObject* D) const {
  return !Locked && D != nullptr && D->Accepts(ListView, UsageLists);
}

void TVarListForm::ListViewDragDrop(TVXCustomDragObject* D) {
  // OnDrop tells the source of the drag before the copies are made. Accepting the whole object is
  // not enough, so each variable is checked for the list bit and the others are passed over.
  if (!ListViewDragOver(D)) return;
  if (D->OnDrop) D->OnDrop(*D, ListView);
  for (TCustomVariable* V : D->Items)
    if (V != nullptr && (V->GetUsage() & UsageLists) != 0) AddCopy(V);
}

bool TVarListForm::ListViewDeleteRows() {
  // The key reaches this method whatever the state of the window, so a locked list and an empty
  // selection are turned away here.
  if (Locked || List == nullptr || ListView->selectedItems().isEmpty()) return false;
  std::string Text = LoadString(TextDeleteVariables) + "\r\n";
  for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i)
    if (ListView->topLevelItem(i)->isSelected())
      Text += "   " + S(ListView->topLevelItem(i)->text(0)) + "\r\n";
  Text += LoadString(TextDeleteVariablesEnd);
  if (ShowMessageBox(Text, mtConfirmation, {mbYes, mbNo}) != mrYes) return false;
  const int32_t Page = std::max(TabControl->currentIndex(), 0);
  auto& Vars = List->Pages[size_t(Page)]->Variables;
  // Goes from the last row up, because a removal shifts just the rows behind it. With rows 1 and 3
  // selected, removing 3 first leaves row 1 where it was. The variable and its row go in the same
  // pass, which keeps the two orders equal.
  for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i) {
    if (!ListView->topLevelItem(i)->isSelected()) continue;
    if (size_t(i) < Vars.size()) Vars.erase(Vars.begin() + i);
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
    delete ListView->takeTopLevelItem(i);
  }
  Modified = true;
  return true;
}

void TVarListForm::ListViewStartDrag() {
  if (List != nullptr) List->NumberVariables(List->ReadOnly);
}

// Locked is not asked: choosing an abscissa does not edit the list, and it is wanted most for
// results, whose list is locked.
bool TVarListForm::ceAbscissaDragOver(const TVXCustomDragObject* D) const {
  return D != nullptr && D->Accepts(ceAbscissa, UsageDrawable);
}

void TVarListForm::ceAbscissaDragDrop(TVXCustomDragObject* D) {
  if (D == nullptr || List == nullptr) return;
  // The first drawable variable decides and the rest are ignored. If it has no Info, the abscissa
  // stays as it is and no further one is tried.
  for (TCustomVariable* V : D->Items) {
    if (V == nullptr || (V->GetUsage() & UsageDrawable) == 0) continue;
    if (TVariableInfo* I = V->Info()) {
      List->AbscissaName = I->Name;
      List->SetAbscissa(I->Column);
      const QString T = Q(I->Name + " - " + I->Comment);
      ceAbscissa->setText(T);
      ceAbscissa->setToolTip(T);
    }
    return;
  }
}

void TVarListForm::ceAbscissaButtonClick() {
  if (List == nullptr) return;
  // Time goes by the name "t" and column 0, the same column UpdateView sets.
  List->AbscissaName.assign(1, 't');
  List->SetAbscissa(0);
  ceAbscissa->setText(Q(LoadString(TextAbscissaTime)));
}

void TVarListForm::edTrgNameExit() { TargetName = FileNameToFirstDot(S(edTrgName->text())); }

void TVarListForm::edTrgNameEnter() { TargetName = S(edTrgName->text()); }

void TVarListForm::PopupMenuCopyToPopup() {
  const uint8_t Kind = List != nullptr ? List->ListKind : lkOther;
  // Saving and changing pages from the menu is for ordinary lists; text export and the interval
  // are for results. The recording list gets neither, and a window without a list is treated as an
  // ordinary one.
  for (QAction* A : {miSaveToFile, miAddSheet, miEditSheet, miDeleteSheet})
    A->setEnabled(Kind == lkOther);
  for (QAction* A : {miCopyToBuffer, miSaveToTextFile, miSeparator1, miIntervalOption})
    A->setVisible(Kind == lkResult);
  // The separator is shown only when there are items on both sides of it.
  miSeparator->setVisible(miLoadFromFile->isVisible() && miCopyToBuffer->isVisible());
}

void TVarListForm::miCopyToBufferClick() { QApplication::clipboard()->setText(Q(GetValuesText())); }

// A cancelled dialog returns true as well: false means that the file could not be written.
bool TVarListForm::miSaveToTextFileClick() {
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = GetModelDir();
  R.Title = "Сохранение значений переменных";
  R.Filter = "Текстовые файлы - (*.txt)|*.txt|Все файлы|*.*";
  R.DefaultExt = "txt";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return true;
  if (fs::path(Chosen).extension().empty()) Chosen += ".txt";
  const std::string T = GetValuesText();
  // Binary mode keeps the line ends as GetValuesText made them.
  std::ofstream Out(Chosen, std::ios::binary | std::ios::trunc);
  Out << T;
  // Closing flushes what is still buffered, so the test below also catches a write that fails at
  // the very end, for instance on a full disk.
  Out.close();
  if (!Out) {
    ShowMessageBox(FormatText(TextFileNotWritten, Chosen), mtError, {mbOK});
    return false;
  }
  return true;
}

void TVarListForm::miIntervalOptionClick() {
  if (List == nullptr) return;
  TFormVarListFilter F(this);
  F.cbFilter->setChecked(List->IntervalUsed);
  F.ceFilter_Min->setText(Q(FormatFloat(List->IntervalMin)));
  F.ceFilter_Max->setText(Q(FormatFloat(List->IntervalMax)));
  F.cbFilterClick();
  // ExecIntervalDialog can stand in for the modal dialog; it gets the filled form and answers
  // whether it was accepted.
  const bool Ok = ExecIntervalDialog ? ExecIntervalDialog(F) : F.exec() == QDialog::Accepted;
  if (!Ok) return;
  // The parsing starts from the current bounds. The list takes them as float, so digits beyond
  // that precision are lost.
  double Min = List->IntervalMin, Max = List->IntervalMax;
  ParseFloat(S(F.ceFilter_Min->text()), Min);
  ParseFloat(S(F.ceFilter_Max->text()), Max);
  List->SetIntervalUsed(F.cbFilter->isChecked());
  List->SetIntervalMin(float(Min));
  List->SetIntervalMax(float(Max));
}

bool TVarListForm::FormCloseQuery() {
  // An unchanged list closes without a question; Cancel keeps the window open.
  if (!Modified) return true;
  const int32_t R =
      ShowMessageBox(LoadString(TextSaveChanges), mtConfirmation, {mbYes, mbNo, mbCancel});
  if (R == mrCancel) return false;
  if (R == mrYes) SaveList();
  return true;
}

// Runs once per window: closing it leads to its deletion, and the destructor would otherwise do
// all this again.
void TVarListForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  if (TVariableList* L = List) {
    // Both links are cut before the list is deleted, so the ListDestroyed hook finds no window to
    // close and does not come back here.
    List = nullptr;
    L->Form = nullptr;
    // Lists held elsewhere (the recording list, the lists of families and
    // projects) outlive their window.
    if (L->HeldByForm) delete L;
  }
  // Called after the unlinking: the handler gets a window whose List is null.
  if (OnClose) OnClose(this);
  if (WindowHooks.UnregisterWindow) WindowHooks.UnregisterWindow(this);
}

void TVarListForm::closeEvent(QCloseEvent* E) {
  if (!FormCloseQuery()) {
    E->ignore();
    return;
  }
  FormClose();
  E->accept();
}

// The list may have changed while the window was hidden, so each showing rebuilds the view.
void TVarListForm::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  UpdateView();
}

// ---------------------------------------------------------------------------
// The list's window operations

namespace {

TVarListForm* NewForm(TVariableList& L, bool WithHandlers) {
  auto* F = new TVarListForm;
  // The link is set first, so that the create handler and the refreshes caused by SetList find the
  // window. WithHandlers is false when a window replaces an earlier one: the list's creator is
  // then not told again, and no close handler is attached.
  L.Form = F;
  if (WithHandlers && L.OnFormCreate) L.OnFormCreate(F);
  F->SetList(&L);
  if (WithHandlers) F->OnClose = L.OnFormClose;
  if (WindowHooks.RegisterWindow) WindowHooks.RegisterWindow(F);
  return F;
}

void ShowChild(QWidget* W) {
  // A window that is a child already is only shown again.
  if (W->parentWidget() != nullptr) {
    W->parentWidget()->show();
    W->show();
    return;
  }
  if (WindowHooks.ShowChild)
    WindowHooks.ShowChild(W);
  else
    W->show();
}

}  // namespace

// Without Parent the list appears in its own window. With Parent only PanelMain is shown, inside
// that widget, while the form stays hidden and keeps handling its events.
TVarListForm* ShowForm(TVariableList& List, QWidget* Parent) {
  if (List.Form == nullptr) NewForm(List, true);
  TVarListForm* F = List.Form;
  if (Parent != nullptr) {
    if (!F->PanelMain) {
      // The previous host destroyed the panel: a new window takes over.
      F->List = nullptr;
      List.Form = nullptr;
      F->OnClose = nullptr;
      const bool Held = List.HeldByForm;
      List.HeldByForm = false;
      F->FormClose();
      delete F;
      List.HeldByForm = Held;
      F = NewForm(List, false);
    }
    // An ordinary window again: out of the main window's child frame.
    if (QWidget* Frame = F->parentWidget()) {
      // The form has to leave the frame first, or it would be destroyed along with it.
      F->setParent(nullptr);
      Frame->deleteLater();
    }
    F->hide();
    F->PanelMain->setParent(Parent);
    // Without a layout the panel takes the present size of the host and does not follow later
    // changes.
    if (Parent->layout() != nullptr)
      Parent->layout()->addWidget(F->PanelMain);
    else
      F->PanelMain->setGeometry(Parent->rect());
    // Changing its parent hides a widget, so the panel has to be shown again.
    F->PanelMain->show();
  } else {
    ShowChild(F);
  }
  F->UpdateView();
  return F;
}

// Has to run before the host goes: a panel still docked is destroyed with it, and ShowForm must
// then build a new window. Nothing happens when the panel is already at home.
void ReleasePanel(TVariableList& List) {
  TVarListForm* F = List.Form;
  if (F == nullptr || !F->PanelMain || F->PanelMain->parentWidget() == F) return;
  F->PanelMain->setParent(F);
  F->layout()->addWidget(F->PanelMain);
  F->PanelMain->show();
}

bool OpenResultList(TVariableList& List) {
  // The window is made before the file dialog and remains, not yet shown, when the user cancels or
  // the file is refused; OpenVariableListWindow clears it away in that case.
  if (List.Form == nullptr) NewForm(List, true);
  TVarListForm* F = List.Form;
  std::string Dir = GetModelDir();
  std::string Name = CurrentModelName + ".tgr";
  if (!OpenFileDialog(Dir, Name, "*.tgr", "var", true, 0)) return false;
  DialogFolder = Dir;
  if (!F->LoadList((fs::path(Dir) / Name).string())) return false;
  F->setWindowTitle(Q(FormatText(TextListFileCaption, Name)));
  F->edTrgName->setText(Q(FileNameToFirstDot(Name)));
  ShowChild(F);
  F->UpdateView();
  return true;
}

TVarListForm* OpenVariableListWindow(bool Results) {
  if (BatchMode != 0) return nullptr;  // no window in a batch run
  InstallVariableListWindows();
  auto* L = new TVariableList;
  // No one else keeps this list, so it is handed to the window, which deletes it on closing.
  L->HeldByForm = true;
  if (Results) {
    if (!OpenResultList(*L)) {
      // The pointer is taken first, because FormClose deletes the list. Deleting L here as well
      // would free it twice.
      if (TVarListForm* F = L->Form) {
        F->FormClose();  // frees the list it holds
        delete F;
      } else {
        delete L;
      }
      return nullptr;
    }
    return L->Form;
  }
  return ShowForm(*L, nullptr);
}

void InstallVariableListWindows() {
  TVariableListWindowHooks H;
  H.Refresh = [](TVariableList& L) {
    if (L.Form) L.Form->UpdateView();
  };
  H.StateChanged = [](TVariableList& L) {
    if (L.Form) L.Form->ApplyListState();
  };
  H.ListDestroyed = [](TVariableList& L) {
    if (TVarListForm* F = L.Form) {
      // The list is already being destroyed, so the window must not reach it again: with List
      // null, FormClose leaves it alone. Clearing Modified keeps closeEvent from asking about
      // saving.
      F->List = nullptr;
      L.Form = nullptr;
      F->Modified = false;  // nothing left to save
      // The program-wide list outlives the application at the program's
      // end: its window is then left alone.
      if (QCoreApplication::instance() != nullptr) F->close();
    }
  };
  SetVariableListWindowHooks(std::move(H));
  InstallRecordingListPages();
}

void InstallRecordingListPages() {
  TAutoVarListHooks A;
  A.Show = [](QWidget* Panel, int Mode) {
    // Mode 2 is refused unless results are recorded and the list has variables in it; the caller
    // learns this from the false.
    if (Mode == 2 &&
        (!RecordVariableResults || !ProgramVariableList || ProgramVariableList->IsEmpty()))
      return false;
    TVariableList& L = CreateProgramVariableList();
    // A different pointer afterwards means that ShowForm made the window just now, and NewForm
    // registered it.
    const TVarListForm* Before = L.Form;
    TVarListForm* F = ShowForm(L, Panel);
    // Docked on a page it is no window of the main window's list.
    if (F != Before && WindowHooks.UnregisterWindow) WindowHooks.UnregisterWindow(F);
    // A target name belongs to the model it was given for.
    static std::string TargetModel;
    const std::string Model = (fs::path(ModelsFolder) / CurrentModelName).string();
    if (TargetModel != Model) {
      F->TargetName.clear();
      TargetModel = Model;
    }
    // Mode 1 offers the name of the target file, by default that of the model; in the other modes
    // the field is hidden.
    if (Mode == 1) {
      F->edTrgName->setText(
          Q(!F->TargetName.empty() ? F->TargetName : FileNameToFirstDot(CurrentModelName)));
      F->edTrgName->setVisible(true);
    } else {
      F->edTrgName->setVisible(false);
    }
    // The mode must be in the list before the refresh, because UpdateView reads CompactView to
    // choose which panels to show.
    L.SetCompactView(uint8_t(Mode));
    L.RefreshForm();
    return true;
  };
  A.Release = [] {
    if (ProgramVariableList) ReleasePanel(*ProgramVariableList);
  };
  A.Refresh = [] {
    if (ProgramVariableList) ProgramVariableList->RefreshForm();
  };
  A.BeforeRun = [] {
    if (!ProgramVariableList) return;
    TVariableList& L = *ProgramVariableList;
    // A list without a file of its own records beside the model.
    std::string Base = L.GetFileName();
    if (Base.empty())
      Base = (fs::path(ModelsFolder) / CurrentModelName / (CurrentModelName + ".var")).string();
    TVarListForm* F = L.Form;
    const std::string Target = F != nullptr ? F->TargetName : std::string();
    if (!Target.empty()) {
      L.SetFileName((fs::path(Base).parent_path() / (Target + ".var")).string());
    } else {
      L.SetFileName(Base);
      if (F != nullptr) {
        F->TargetName = FileNameToFirstDot(FileNameOnly(Base));
        F->edTrgName->setText(Q(F->TargetName));
      }
    }
  };
  // Ends the read-only state of the recording list and rebuilds its window, which brings the edit
  // tools back.
  A.Unlock = [] {
    if (!ProgramVariableList) return;
    ProgramVariableList->SetReadOnly(false);
    ProgramVariableList->RefreshForm();
  };
  A.FileName = [] { return ProgramVariableList ? ProgramVariableList->GetFileName() : ""; };
  AutoVarListHooks = std::move(A);
}
