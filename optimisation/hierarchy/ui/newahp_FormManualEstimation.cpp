/*
 * Lets an expert estimate a criterion's alternatives by hand and writes the accepted result
 * straight into the opinion. A small entry dialog offers two routes: pairwise comparison in
 * TFormPaarCompare_v2, or a two-step wizard of named, weighted standards. The wizard keeps its
 * data in vectors matched by index, redraws its two tables from them, and lets UpdateButtons open
 * the way on only while they fit together. The caller fills the wizard's inputs and calls Execute,
 * which works on those copies; the entry dialog copies them back and updates the ranks only after
 * acceptance.
 */
#include "optimisation/hierarchy/ui/newahp_FormManualEstimation.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "platform/Text.h"

namespace {}  // namespace

// ---------------------------------------------------------------------------
// Estimation against standards

TFormStandardEstimation::TFormStandardEstimation(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Оценка альтернатив относительно стандартов");
  setMinimumSize(350, 250);
  Notebook = new QStackedWidget(this);

  auto* Standards = new QWidget;
  PanelStdHeader = new QLabel("Шаг 1 из 2: определение стандартов", Standards);
  btnAddStandard = new QToolButton(Standards);
  btnAddStandard->setText("+");
  btnAddStandard->setToolTip("Добавить стандарт (Ins)");
  btnDelStandard = new QToolButton(Standards);
  btnDelStandard->setText("−");
  btnDelStandard->setToolTip("Удалить стандарт (Del)");
  btnWeightStandards = new QToolButton(Standards);
  btnWeightStandards->setText("⚖");
  btnWeightStandards->setToolTip("Взвесить стандарты (Ctrl+Enter)");
  lvStandards = new QTreeWidget(Standards);
  lvStandards->setColumnCount(2);
  lvStandards->setHeaderLabels({"Стандарт", "Вес, %"});
  lvStandards->setRootIsDecorated(false);
  // The list's own actions form its context menu, so the three added below need no separate menu
  // object.
  lvStandards->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* miAddNewStandard = new QAction("Добавить новый стандарт", lvStandards);
  auto* miRenameStandard = new QAction("Переименовать", lvStandards);
  auto* miDelStandard = new QAction("Удалить стандарт", lvStandards);
  lvStandards->addActions({miAddNewStandard, miRenameStandard, miDelStandard});
  auto* Tools = new QHBoxLayout;
  for (QToolButton* B : {btnAddStandard, btnDelStandard, btnWeightStandards}) Tools->addWidget(B);
  Tools->addStretch(1);
  auto* StdPage = new QVBoxLayout(Standards);
  StdPage->addWidget(PanelStdHeader);
  StdPage->addLayout(Tools);
  StdPage->addWidget(lvStandards, 1);

  auto* Alternatives = new QWidget;
  Panel1 = new QLabel("Шаг 2 из 2: назначение стандартов", Alternatives);
  dgComparison = new QTableWidget(0, 2, Alternatives);
  dgComparison->setHorizontalHeaderLabels({Q(LoadString(20038)), Q(LoadString(20087))});
  dgComparison->horizontalHeader()->setStretchLastSection(true);
  dgComparison->verticalHeader()->hide();
  dgComparison->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgComparison->setSelectionMode(QAbstractItemView::ContiguousSelection);
  dgComparison->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenuStandards = new QMenu(this);
  miSet2All = PopupMenuStandards->addMenu("Назначить всем");
  miSet2Selected = PopupMenuStandards->addMenu("Назначить выделенным");
  auto* AltPage = new QVBoxLayout(Alternatives);
  AltPage->addWidget(Panel1);
  AltPage->addWidget(dgComparison, 1);

  Notebook->addWidget(Standards);
  Notebook->addWidget(Alternatives);

  btnBack = new QPushButton("< Назад", this);
  btnMore = new QPushButton("Дальше >", this);
  btnMore->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);
  // Both stay off until Start has data to judge; from then on UpdateButtons sets them.
  btnBack->setEnabled(false);
  btnMore->setEnabled(false);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch(1);
  Bottom->addWidget(btnBack);
  Bottom->addSpacing(2);
  Bottom->addWidget(btnMore);
  Bottom->addSpacing(5);
  Bottom->addWidget(btnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Notebook, 1);
  Main->addLayout(Bottom);
  resize(420, 320);

  connect(btnAddStandard, &QToolButton::clicked, this, [this] { btnAddStandardClick(); });
  connect(miAddNewStandard, &QAction::triggered, this, [this] { btnAddStandardClick(); });
  connect(btnDelStandard, &QToolButton::clicked, this, [this] { btnDelStandardClick(); });
  connect(miDelStandard, &QAction::triggered, this, [this] { btnDelStandardClick(); });
  connect(miRenameStandard, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* I = lvStandards->currentItem()) lvStandards->editItem(I, 0);
  });
  connect(btnWeightStandards, &QToolButton::clicked, this, [this] { btnWeightStandardsClick(); });
  // The signal also fires for the program's own setText calls, hence the FFilling test. Tree rows
  // follow StandardNames one to one, so the item's index is the index of the standard.
  connect(lvStandards, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Column) {
    if (!FFilling && Column == 0)
      StandardEdited(lvStandards->indexOfTopLevelItem(I), I->text(0).toStdString());
  });
  connect(lvStandards, &QTreeWidget::itemSelectionChanged, this, [this, miDelStandard] {
    miDelStandard->setEnabled(lvStandards->currentItem() != nullptr);
  });
  connect(dgComparison, &QTableWidget::cellDoubleClicked, this,
          [this](int Row, int) { dgComparisonDblClick(Row); });
  connect(dgComparison, &QTableWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenuStandards->popup(dgComparison->mapToGlobal(P)); });
  // The filters see a key before the widget does, and before the dialog, whose default button
  // could otherwise take Enter as a click on btnMore.
  lvStandards->installEventFilter(this);
  dgComparison->installEventFilter(this);
  connect(btnMore, &QPushButton::clicked, this, [this] { btnMoreClick(); });
  connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Returning true ends the key here; one that neither table takes, such as an arrow, goes on to the
// widget's normal handling.
bool TFormStandardEstimation::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    if (Watched == lvStandards && lvStandardsKeyDown(K->key(), K->modifiers())) return true;
    if (Watched == dgComparison && dgComparisonKeyDown(K->key(), K->modifiers())) return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

bool TFormStandardEstimation::lvStandardsKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  // Keys typed into a standard's name while it is renamed in place stay
  // with its editor.
  const QWidget* Focus = QApplication::focusWidget();
  // The in-place editor is a child of the viewport, so focus inside it means a rename is running.
  // Without this test Delete would remove the whole standard instead of a letter.
  if (Focus != nullptr && lvStandards->viewport()->isAncestorOf(Focus)) return false;
  const bool Enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
  // Ctrl+Enter is tested before plain Enter because the last branch ignores modifiers and would
  // start a rename. Insert, Delete and Ctrl+Enter count as taken even when their handler finds
  // nothing to do; Enter without a current standard is passed on.
  if (Key == Qt::Key_Insert)
    btnAddStandardClick();
  else if (Key == Qt::Key_Delete)
    btnDelStandardClick();
  else if (Enter && (Modifiers & Qt::ControlModifier))
    btnWeightStandardsClick();
  else if (Enter && lvStandards->currentItem() != nullptr)
    lvStandards->editItem(lvStandards->currentItem(), 0);
  else
    return false;
  return true;
}

bool TFormStandardEstimation::dgComparisonKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space) {
    AdvanceSelected();
  } else if (Key == Qt::Key_A && (Modifiers & Qt::ControlModifier)) {
    // setRangeSelected adds to the selection. A cell still selected in column 0 could put its row
    // into a second range, and AdvanceSelected would then step that row twice.
    dgComparison->clearSelection();
    if (dgComparison->rowCount() > 0)
      dgComparison->setRangeSelected(
          QTableWidgetSelectionRange(0, 1, dgComparison->rowCount() - 1, 1), true);
  } else {
    return false;
  }
  return true;
}

// Brings the data into a consistent state and the window to step 1, without showing it. Must run
// before the handlers, because Estimates gets its size here.
bool TFormStandardEstimation::Start() {
  const size_t N = AlternativeCaptions.size();
  if (N == 0 || StandardNames.size() != StandardWeights.size()) return false;
  // Equal shares until the wizard is finished: with 4 alternatives each starts at 0.25.
  Estimates.assign(N, 1.0f / float(N));
  NormalizeSingleArray(StandardWeights);
  // Indices saved for another number of alternatives cannot be matched to the present ones, so all
  // are dropped. With the right count they are kept, and IndicesFit judges their values later.
  if (StandardIndices.size() != N) StandardIndices.assign(N, -1);
  Accepted = false;
  Step = 1;
  Notebook->setCurrentIndex(0);
  FillStandards();
  FillGrid();
  btnMore->setText(Q(LoadString(TextStdNext)));
  btnBack->setText(Q(LoadString(TextStdBack)));
  UpdateButtons();
  return true;
}

bool TFormStandardEstimation::Execute() {
  if (!Start()) return false;
  exec();
  return Accepted;
}

// Rebuilds the whole list from the vectors. FFilling is held meanwhile, or each setText would come
// back through itemChanged as if the user had renamed a standard.
void TFormStandardEstimation::FillStandards() {
  FFilling = true;
  lvStandards->clear();
  for (size_t i = 0; i < StandardNames.size(); ++i) {
    auto* I = new QTreeWidgetItem(lvStandards);
    I->setFlags(I->flags() | Qt::ItemIsEditable);
    I->setText(0, Q(StandardNames[i]));
    // A standard added since the last weighing has no weight yet and gets an empty cell.
    I->setText(1, i < StandardWeights.size() ? Q(FormatFixed(StandardWeights[i], 2)) : QString());
  }
  FFilling = false;
}

// Redraws captions and assigned standards, one row per alternative. An index that is -1 or beyond
// the list shows as an empty cell instead of being used to read a name.
void TFormStandardEstimation::FillGrid() {
  dgComparison->setRowCount(int(AlternativeCaptions.size()));
  for (size_t r = 0; r < AlternativeCaptions.size(); ++r) {
    dgComparison->setItem(int(r), 0, new QTableWidgetItem(Q(AlternativeCaptions[r])));
    const int32_t s = r < StandardIndices.size() ? StandardIndices[r] : -1;
    const bool Known = s >= 0 && size_t(s) < StandardNames.size();
    dgComparison->setItem(int(r), 1,
                          new QTableWidgetItem(Known ? Q(StandardNames[size_t(s)]) : QString()));
  }
}

// Tells whether step 1 is complete: at least two standards, a weight for each, and a sum other
// than 0. Adding a standard makes the counts differ, so the standards must be weighed again, or
// the new one deleted, before going on.
bool TFormStandardEstimation::WeightsFit() const {
  if (StandardNames.size() < 2 || StandardWeights.size() != StandardNames.size()) return false;
  double Sum = 0;
  for (float W : StandardWeights) Sum += W;
  return Sum != 0;
}

// Tells whether every alternative has an existing standard. btnMoreClick relies on this when it
// uses the indices unchecked.
bool TFormStandardEstimation::IndicesFit() const {
  if (StandardIndices.size() != AlternativeCaptions.size()) return false;
  return std::all_of(StandardIndices.begin(), StandardIndices.end(),
                     [this](int32_t s) { return s >= 0 && size_t(s) < StandardNames.size(); });
}

// Derives the state of all buttons and both tables from Step and the vectors. Call it after each
// change of the step, of the number of standards, of the weights or of the indices.
void TFormStandardEstimation::UpdateButtons() {
  const bool One = Step == 1;
  lvStandards->setEnabled(One);
  btnBack->setEnabled(!One);
  btnAddStandard->setEnabled(One);
  btnDelStandard->setEnabled(One && !StandardNames.empty());
  btnWeightStandards->setEnabled(One && StandardNames.size() >= 2);
  dgComparison->setEnabled(!One);
  btnMore->setText(Q(LoadString(One ? TextStdNext : TextPairFinish)));
  // Only names, weights and indices that fit each other lead on.
  btnMore->setEnabled(One ? WeightsFit() : WeightsFit() && IndicesFit());
}

// Tries the numbers upwards from 1 and returns the first free name: with 1 and 3 in use it gives
// 2. The loop ends because the list is finite.
std::string TFormStandardEstimation::NewStandardName() const {
  const std::string Base = LoadString(TextStdDefaultName);
  for (int32_t n = 1;; ++n) {
    const std::string Name = Base + std::to_string(n);
    if (std::find(StandardNames.begin(), StandardNames.end(), Name) == StandardNames.end())
      return Name;
  }
}

// Appends the name only. StandardWeights stays one shorter, which keeps btnMore disabled until the
// new standard is weighed.
void TFormStandardEstimation::btnAddStandardClick() {
  StandardNames.push_back(NewStandardName());
  FillStandards();
  QTreeWidgetItem* I = lvStandards->topLevelItem(lvStandards->topLevelItemCount() - 1);
  lvStandards->setCurrentItem(I);
  // The name editor opens only in a visible window, so the method also works after Start alone.
  if (isVisible()) lvStandards->editItem(I, 0);
  UpdateButtons();
}

// Takes over a renamed standard, keeping names distinct. Text already used by another row is
// refused with a message and replaced by a fresh default name; the row's own unchanged name is no
// duplicate.
void TFormStandardEstimation::StandardEdited(int32_t Row, const std::string& Text) {
  if (Row < 0 || size_t(Row) >= StandardNames.size()) return;
  for (size_t i = 0; i < StandardNames.size(); ++i)
    if (int32_t(i) != Row && StandardNames[i] == Text) {
      LoggedMessageDlg(FormatText(LoadString(TextStdDuplicate), {Text}), mtError,
                       TMsgDlgButtons{mbOK});
      // The refused name does not count when the fresh one is chosen.
      StandardNames[size_t(Row)] = std::string();
      // With the old name blanked, its number is free again: a second standard that bore default
      // name 2 and was renamed to the first one's name gets number 2 back.
      StandardNames[size_t(Row)] = NewStandardName();
      FillStandards();
      return;
    }
  // A rename alters neither counts nor weights, so the buttons need no update.
  StandardNames[size_t(Row)] = Text;
}

// Without a current item the row is -1 and nothing happens. Indices 0, 1, 2 become 0, -1, 1 when
// standard 1 is deleted.
void TFormStandardEstimation::btnDelStandardClick() {
  const int32_t Row = lvStandards->indexOfTopLevelItem(lvStandards->currentItem());
  if (Row < 0 || size_t(Row) >= StandardNames.size()) return;
  StandardNames.erase(StandardNames.begin() + Row);
  // A standard not yet weighed has no entry to erase. The other weights keep their ratios, which
  // is enough because the estimates are normalised at the end.
  if (size_t(Row) < StandardWeights.size()) StandardWeights.erase(StandardWeights.begin() + Row);
  // The alternatives keep their own standards: later ones move down, the
  // deleted one's alternatives have none.
  for (int32_t& s : StandardIndices)
    if (s == Row)
      s = -1;
    else if (s > Row)
      --s;
  FillStandards();
  UpdateButtons();
}

// Weighs the standards in the pairwise wizard, which needs at least two names. When it is
// cancelled the previous weights stay.
void TFormStandardEstimation::btnWeightStandardsClick() {
  if (StandardNames.size() < 2) return;
  TFormPaarCompare_v2 Wizard(this);
  Wizard.SetParentName(CriterionName);
  Wizard.Names = StandardNames;
  Wizard.SetQuestion(LoadString(TextStdQuestion));
  if (Wizard.Execute()) {
    // Sizing to the names first makes both counts agree again; a standard without a priority would
    // keep 0.
    StandardWeights.assign(StandardNames.size(), 0.0f);
    for (int32_t i = 0; i < Wizard.PriorityCount() && size_t(i) < StandardWeights.size(); ++i)
      StandardWeights[size_t(i)] = Wizard.Priority(i);
    FillStandards();
  }
  UpdateButtons();
}

// Fills both submenus with one action per standard. The actions capture an index, not a name, so
// the menus must be rebuilt whenever step 2 is entered, since step 1 may have added, deleted or
// renamed standards.
void TFormStandardEstimation::RebuildMenus() {
  miSet2All->clear();
  miSet2Selected->clear();
  for (size_t s = 0; s < StandardNames.size(); ++s) {
    connect(miSet2All->addAction(Q(StandardNames[s])), &QAction::triggered, this,
            [this, s] { SetToAll(int32_t(s)); });
    connect(miSet2Selected->addAction(Q(StandardNames[s])), &QAction::triggered, this,
            [this, s] { SetToSelected(int32_t(s)); });
  }
}

void TFormStandardEstimation::btnMoreClick() {
  // The enabled state carries the result of WeightsFit and IndicesFit. A direct call must respect
  // it too, as the loop below indexes the weights without a check.
  if (!btnMore->isEnabled()) return;
  if (Step == 1) {
    Notebook->setCurrentIndex(1);
    Step = 2;
    RebuildMenus();
    FillGrid();
    UpdateButtons();
    return;
  }
  // Each alternative takes the weight of its standard. With weights 0.5, 0.3, 0.2 and indices 0,
  // 0, 2 this gives 0.5, 0.5, 0.2, which normalise to about 0.417, 0.417, 0.167.
  for (size_t i = 0; i < Estimates.size(); ++i)
    Estimates[i] = StandardWeights[size_t(StandardIndices[i])];
  NormalizeSingleArray(Estimates);
  Accepted = true;
  accept();
}

// The assignments survive going back; btnDelStandardClick keeps them in step with the list.
void TFormStandardEstimation::btnBackClick() {
  Notebook->setCurrentIndex(0);
  Step = 1;
  UpdateButtons();
}

// Escape and the window's close button bypass this handler; for them the false set by Start holds.
void TFormStandardEstimation::btnCancelClick() {
  Accepted = false;
  reject();
}

// Steps through the standards in a circle: with three of them -1, 0, 1, 2, 0. Once assigned, an
// alternative does not return to -1 this way.
int32_t TFormStandardEstimation::NextStandard(int32_t Index) const {
  if (StandardNames.empty()) return -1;
  return Index + 1 >= int32_t(StandardNames.size()) ? 0 : Index + 1;
}

void TFormStandardEstimation::dgComparisonDblClick(int32_t Row) {
  if (Row < 0 || size_t(Row) >= StandardIndices.size()) return;
  StandardIndices[size_t(Row)] = NextStandard(StandardIndices[size_t(Row)]);
  FillGrid();
  UpdateButtons();
}

// Works on rows, whichever column is selected. Each row advances from its own standard, so rows
// with different standards stay different.
void TFormStandardEstimation::AdvanceSelected() {
  for (const QTableWidgetSelectionRange& R : dgComparison->selectedRanges())
    for (int r = R.topRow(); r <= R.bottomRow(); ++r)
      if (size_t(r) < StandardIndices.size())
        StandardIndices[size_t(r)] = NextStandard(StandardIndices[size_t(r)]);
  FillGrid();
  UpdateButtons();
}

// Overwrites existing assignments as well; Standard comes from a menu action and is an index into
// the current StandardNames.
void TFormStandardEstimation::SetToAll(int32_t Standard) {
  std::fill(StandardIndices.begin(), StandardIndices.end(), Standard);
  FillGrid();
  UpdateButtons();
}

void TFormStandardEstimation::SetToSelected(int32_t Standard) {
  for (const QTableWidgetSelectionRange& R : dgComparison->selectedRanges())
    for (int r = R.topRow(); r <= R.bottomRow(); ++r)
      if (size_t(r) < StandardIndices.size()) StandardIndices[size_t(r)] = Standard;
  FillGrid();
  UpdateButtons();
}

// ---------------------------------------------------------------------------
// Manual estimation

TNewFormManualExpertEstimation::TNewFormManualExpertEstimation(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Оценка критериев вручную");
  auto* Text = new QLabel("Сравнение альтернатив относительно критерия", this);
  lCriterionName = new QLabel(this);
  QFont Bold = lCriterionName->font();
  Bold.setBold(true);
  lCriterionName->setFont(Bold);
  btnPairwiseComparison = new QPushButton("Сравнить при помощи матрицы ППС", this);
  btnPairwiseComparison->setToolTip(
      "Оценить приоритеры альтернатив относительно критерия при помощи матрицы попарных "
      "сравнений (рекомендуется)");
  btnStandard = new QPushButton("Сравнить при помощи стандартов", this);
  btnClose = new QPushButton("Закрыть", this);
  btnClose->setDefault(true);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch(1);
  Bottom->addWidget(btnClose);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Text);
  Main->addWidget(lCriterionName);
  Main->addWidget(btnPairwiseComparison);
  Main->addWidget(btnStandard);
  Main->addStretch(1);
  Main->addLayout(Bottom);
  connect(btnPairwiseComparison, &QPushButton::clicked, this,
          [this] { btnPairwiseComparisonClick(); });
  connect(btnStandard, &QPushButton::clicked, this, [this] { btnStandardClick(); });
  // Closing has nothing to save or undo: an accepted comparison is already in the opinion.
  connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
}

// Keeps the pointer without owning it, so the opinion must live as long as the dialog uses it.
// Null empties the caption and turns both comparison handlers into no-ops.
void TNewFormManualExpertEstimation::SetOpinion(TnewExpertOpinionAboutCriterion* Opinion) {
  FOpinion = Opinion;
  lCriterionName->setText(Opinion ? Q(Opinion->CriterionName) : QString());
}

// Follows the order of AlternativeMap, and the handlers store result i as estimate i, so that
// order must match the one of Estimates. Without a caption callback the alternatives are numbered
// from 1.
std::vector<std::string> TNewFormManualExpertEstimation::AlternativeCaptions() const {
  std::vector<std::string> R;
  if (FOpinion == nullptr) return R;
  const TnewAHPHierarchy* H = FOpinion->Hierarchy();
  for (const auto& [g, l] : FOpinion->AlternativeMap)
    R.push_back(H->OnGetAlternativeCaption ? H->OnGetAlternativeCaption(g, l)
                                           : std::to_string(R.size() + 1));
  return R;
}

// Replaces the estimates by the priorities of a pairwise comparison. A cancelled wizard leaves the
// opinion untouched.
void TNewFormManualExpertEstimation::btnPairwiseComparisonClick() {
  if (FOpinion == nullptr) return;
  TFormPaarCompare_v2 Wizard(this);
  Wizard.Names = AlternativeCaptions();
  Wizard.SetParentName(FOpinion->CriterionName);
  if (!Wizard.Execute()) return;
  // Bounded by both counts, so a differing number of priorities cannot write past the
  // alternatives.
  for (int32_t i = 0; i < Wizard.PriorityCount() && i < FOpinion->AlternativeCount(); ++i)
    FOpinion->Estimates[size_t(i)] = Wizard.Priority(i);
  FOpinion->Manual = true;
  // The standards no longer give these estimates: the file must not keep them.
  FOpinion->Standards = false;
  FOpinion->StandardNames.clear();
  FOpinion->StandardWeights.clear();
  FOpinion->StandardIndices.clear();
  // Comes last because the ranks depend on the estimates just stored.
  FOpinion->UpdateRanks();
}

// Runs the standards wizard on copies of the opinion's data, so earlier standards can be reused
// and a cancel changes nothing. Names, weights and indices are stored back together, as the
// indices mean nothing without their list.
void TNewFormManualExpertEstimation::btnStandardClick() {
  if (FOpinion == nullptr) return;
  TFormStandardEstimation F(this);
  F.AlternativeCaptions = AlternativeCaptions();
  F.CriterionName = FOpinion->CriterionName;
  F.StandardIndices = FOpinion->StandardIndices;
  F.StandardNames = FOpinion->StandardNames;
  F.StandardWeights = FOpinion->StandardWeights;
  if (!F.Execute()) return;
  FOpinion->Standards = true;
  FOpinion->Manual = true;
  FOpinion->StandardIndices = F.StandardIndices;
  for (int32_t i = 0; i < F.EstimateCount() && i < FOpinion->AlternativeCount(); ++i)
    FOpinion->Estimates[size_t(i)] = F.Estimate(i);
  FOpinion->StandardNames = F.StandardNames;
  FOpinion->StandardWeights = F.StandardWeights;
  FOpinion->UpdateRanks();
}

// Returns when the dialog is closed. Opinion is changed in place and no result is given, so a
// caller must look at the opinion itself.
void ExecManualEstimationDialog(TnewExpertOpinionAboutCriterion& Opinion) {
  TNewFormManualExpertEstimation F;
  F.SetOpinion(&Opinion);
  F.exec();
}
