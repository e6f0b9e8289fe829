#include "multivariant/ui/ResultsWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analysis/statistics/Functionals.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/ui/SummaryWizards.h"
#include "platform/Messages.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/variables/VariableInfo.h"

namespace {
constexpr int32_t TextIntervalOrder = 18;
constexpr int32_t TextResultsCaption = 20070;
}  // namespace

TFormMvcResults::TFormMvcResults(QWidget* Owner) : QWidget(Owner) {
  setWindowTitle("Обработка результатов многовариантного расчета");
  resize(731, 465);
  auto* L = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  L->addWidget(PageControl, 1);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch(1);
  btnClose = new QPushButton("Закрыть", this);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  Bottom->addWidget(btnClose);
  L->addLayout(Bottom);
}

TFormMvcResults::~TFormMvcResults() { ReleaseObjectiveFunction(); }

void TFormMvcResults::SetProject(TMultiVariantCalculation* AProject) {
  ReleaseObjectiveFunction();
  Project = AProject;
  // The old pages go once control returns to the event loop (a page's own
  // menu may be rebuilding them).
  while (PageControl->count() > 0) {
    QWidget* Page = PageControl->widget(0);
    PageControl->removeTab(0);
    Page->hide();
    Page->deleteLater();
  }
  FamilyPages.clear();
  Columns.clear();
  Variants = {};
  tsTableWizard = nullptr;
  tsObjectiveFunction = nullptr;
  GraphWizard = nullptr;
  SurfaceWizard = nullptr;
  if (!Project) return;
  const std::string Folder = Project->ProjectFolder.filename().string();
  setWindowTitle(QString::fromStdString(Folder + " - " + LoadString(TextResultsCaption)));
  Variants = BuildSummaryVariants(*Project);
  for (int32_t f = 0; f < Project->FamilyCount(); ++f) BuildFamilyPage(f);
  ShowObjectiveFunction();
  BuildTableWizard();
  GraphWizard = new TFormSummaryGraphWizard;
  GraphWizard->SetCalculation(Project);
  PageControl->addTab(GraphWizard, "Мастер графиков");
  SurfaceWizard = new TFormSummarySurfaceWizard;
  SurfaceWizard->SetCalculation(Project);
  PageControl->addTab(SurfaceWizard, "Мастер поверхностей");
  PageControl->setCurrentIndex(0);
}

void TFormMvcResults::ShowObjectiveFunction() {
  if (!Project->Hierarchy) return;
  Project->SetupHierarchyGroups();
  tsObjectiveFunction = new QWidget;
  PageControl->addTab(tsObjectiveFunction, "Целевая функция");
  Project->Hierarchy->ShowStructure(tsObjectiveFunction);
}

void TFormMvcResults::ReleaseObjectiveFunction() {
  if (Project && Project->Hierarchy && tsObjectiveFunction) Project->Hierarchy->ReleaseStructure();
  tsObjectiveFunction = nullptr;
}

// The family's experiments in the order of its table: a computed one once
// per combination of external conditions, with its result file; one that
// is not computed once, greyed.
void TFormMvcResults::BuildFamilyPage(int32_t Family) {
  TFamily& F = Project->Families(Family);
  auto* Tree = new QTreeWidget;
  Tree->setHeaderLabels({"Эксперимент", "Результат"});
  Tree->setRootIsDecorated(false);
  for (int32_t i = 0; i < F.ExperimentCount(); ++i) {
    bool Listed = false;
    for (const TSummaryVariant& V : Variants.Items)
      if (V.Family == Family && V.Experiment == i) {
        auto* Item = new QTreeWidgetItem(Tree);
        Item->setText(0, QString::fromStdString(V.Text));
        Item->setText(1, QString::fromStdString(V.ResultFile));
        Item->setData(0, Qt::UserRole, int(&V - Variants.Items.data()));
        Listed = true;
      }
    if (!Listed) {
      auto* Item = new QTreeWidgetItem(Tree);
      Item->setText(0, QString::fromStdString(F.ExperimentCaption(i)));
      Item->setDisabled(true);
    }
  }
  Tree->resizeColumnToContents(0);
  Tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* Delete = new QAction("Удалить результаты", Tree);
  connect(Delete, &QAction::triggered, this, [this, Family] { DeleteSelectedResults(Family); });
  Tree->addAction(Delete);
  FamilyPages.push_back(Tree);
  PageControl->addTab(Tree, QString::fromStdString(F.Name));
}

bool TFormMvcResults::DeleteSelectedResults(int32_t Family) {
  if (Family < 0 || size_t(Family) >= FamilyPages.size()) return false;
  const QTreeWidgetItem* I = FamilyPages[size_t(Family)]->currentItem();
  if (!I || !I->data(0, Qt::UserRole).isValid()) return false;
  const int k = I->data(0, Qt::UserRole).toInt();
  if (k < 0 || size_t(k) >= Variants.Items.size() || !Variants.Items[size_t(k)].Node) return false;
  Variants.Items[size_t(k)].Node->DeleteResults();
  Project->SaveProgress();
  const int Page = PageControl->currentIndex();
  SetProject(Project);
  PageControl->setCurrentIndex(Page);
  return true;
}

void TFormMvcResults::BuildTableWizard() {
  tsTableWizard = new QWidget;
  auto* G = new QGridLayout(tsTableWizard);
  cbFamilies = new QComboBox(tsTableWizard);
  for (int32_t f = 0; f < Project->FamilyCount(); ++f)
    cbFamilies->addItem(QString::fromStdString(Project->Families(f).Name));
  lbVariants = new QListWidget(tsTableWizard);
  for (const TSummaryVariant& V : Variants.Items) {
    auto* I = new QListWidgetItem(QString::fromStdString(V.Text), lbVariants);
    I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
    I->setCheckState(Qt::Unchecked);
  }
  lbVariables = new QListWidget(tsTableWizard);
  cbFunctional = new QComboBox(tsTableWizard);
  std::vector<std::string> Names;
  GetFunctionalNames(Names);
  for (const std::string& N : Names) cbFunctional->addItem(QString::fromStdString(N));
  cbUnit = new QComboBox(tsTableWizard);
  cbUnit->addItems({"1", "k", "M", "m", "μ"});
  cbInterval = new QCheckBox("Интервал", tsTableWizard);
  edIntervalMin = new QLineEdit("0", tsTableWizard);
  edIntervalMax = new QLineEdit("10", tsTableWizard);
  btnAddVariable = new QPushButton("Добавить", tsTableWizard);
  btnRefresh = new QPushButton("Обновить", tsTableWizard);
  Grid = new QTableWidget(2, 2, tsTableWizard);
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->hide();
  G->addWidget(cbFamilies, 0, 0);
  G->addWidget(lbVariables, 1, 0);
  G->addWidget(btnAddVariable, 2, 0);
  G->addWidget(lbVariants, 3, 0);
  auto* Settings = new QHBoxLayout;
  for (QWidget* W : std::initializer_list<QWidget*>{cbFunctional, cbUnit, cbInterval, edIntervalMin,
                                                    edIntervalMax, btnRefresh})
    Settings->addWidget(W);
  G->addLayout(Settings, 0, 1);
  G->addWidget(Grid, 1, 1, 3, 1);
  G->setColumnStretch(1, 1);
  connect(cbFamilies, &QComboBox::currentIndexChanged, this, [this] { cbFamiliesChange(); });
  connect(btnAddVariable, &QPushButton::clicked, this, [this] { btnAddVariableClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
  connect(lbVariables, &QListWidget::itemDoubleClicked, this, [this] { btnAddVariableClick(); });
  PageControl->addTab(tsTableWizard, "Мастер таблиц");
  cbFamiliesChange();
}

// The variables offered are those of the chosen family; the columns of
// another family's variables go.
void TFormMvcResults::cbFamiliesChange() {
  lbVariables->clear();
  Columns.clear();
  const int32_t f = cbFamilies->currentIndex();
  if (f < 0 || f >= Project->FamilyCount()) return;
  const TVariableList& L = Project->Families(f).Variables;
  for (int32_t i = 0; i < L.TotalCount(); ++i)
    if (const TVariableInfo* V = L.GetVariable(i))
      lbVariables->addItem(QString::fromStdString(V->Name));
  btnRefreshClick();
}

TSummarySettings TFormMvcResults::CurrentSettings() const {
  TSummarySettings S;
  S.Functional = cbFunctional->currentText().toStdString();
  S.Unit = cbUnit->currentIndex();
  return S;
}

void TFormMvcResults::btnAddVariableClick() {
  const QListWidgetItem* I = lbVariables->currentItem();
  if (!I) return;
  Columns.push_back({I->text().toStdString(), CurrentSettings()});
  btnRefreshClick();
}

bool TFormMvcResults::btnRefreshClick() {
  bool OkMin = false, OkMax = false;
  const double Min = edIntervalMin->text().toDouble(&OkMin);
  const double Max = edIntervalMax->text().toDouble(&OkMax);
  const bool Use = cbInterval->isChecked();
  if (Use && (!OkMin || !OkMax || Min > Max)) {
    ShowMessageBox(LoadString(TextIntervalOrder), mtError, {mbOK});
    return false;
  }
  std::vector<std::string> Files, Texts;
  for (int32_t k = 0; k < lbVariants->count(); ++k)
    if (lbVariants->item(k)->checkState() == Qt::Checked) {
      Files.push_back(Variants.Items[size_t(k)].ResultFile);
      Texts.push_back(Variants.Items[size_t(k)].Text);
    }
  for (TSummaryColumn& C : Columns) {
    C.Settings.UseInterval = Use;
    C.Settings.IntervalMin = Min;
    C.Settings.IntervalMax = Max;
  }
  const auto Values = ComputeSummaryTable(Files, Columns);
  Grid->clearContents();
  Grid->setRowCount(std::max<int>(2, int(Files.size()) + 1));
  Grid->setColumnCount(std::max<int>(2, int(Columns.size()) + 1));
  auto Set = [this](int R, int C, const std::string& T) {
    Grid->setItem(R, C, new QTableWidgetItem(QString::fromStdString(T)));
  };
  for (size_t c = 0; c < Columns.size(); ++c) Set(0, int(c) + 1, Columns[c].Name);
  const TSimulatorOptions& O = SimulatorOptions();
  for (size_t r = 0; r < Files.size(); ++r) {
    Set(int(r) + 1, 0, Texts[r]);
    for (size_t c = 0; c < Columns.size(); ++c)
      Set(int(r) + 1, int(c) + 1,
          SummaryCellText(Values[r][c], [&O](double V) { return O.FormatNumber(V); }));
  }
  Grid->resizeColumnsToContents();
  return true;
}
