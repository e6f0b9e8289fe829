/*
 * Shows the parameters of a .usm signal file as rows of a list and lets a row be dragged out as a
 * graph variable. LoadFile reads the file into Parameters and fills the list in the same order, so
 * a row number is an index into Parameters. A drag begins in eventFilter, which has
 * StartParameterDrag fill the form's one variable from the selected row. The form keeps owning
 * that variable and the next drag overwrites it, so a receiver that needs the values longer must
 * copy them.
 */
#include "analysis/statistics/ui/POSForm.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "foundation/Globals.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/ui/ExprGrid.h"

TPOSForm::TPOSForm(QWidget* Parent)
    : QWidget(Parent), FVariable(std::make_unique<TCustomGraphVar>()) {
  setWindowTitle("POSForm");
  resize(760, 420);
  auto* Main = new QVBoxLayout(this);
  auto* Top = new QHBoxLayout;
  edFileName = new QLineEdit(QString::fromStdString(InstallRoot + "/"));
  auto* Browse = new QPushButton("...");
  connect(Browse, &QPushButton::clicked, this, [this] {
    // A path that ends in a slash, like the initial one, has no file name and is used whole as the
    // folder; /data/a.usm splits into /data and a.usm.
    const std::filesystem::path Current = edFileName->text().toStdString();
    TFileDialogRequest R;
    R.Dir = Current.has_filename() ? Current.parent_path().string() : Current.string();
    R.FileName = Current.filename().string();
    R.Filter = "POS files (*.usm)|*.usm|All files (*)|*";
    R.DefaultExt = "usm";
    std::string F;
    if (RunFileDialog(R, F) && !F.empty()) LoadFile(F);
  });
  Top->addWidget(edFileName, 1);
  Top->addWidget(Browse);
  Main->addLayout(Top);
  auto* Info = new QHBoxLayout;
  edFileCaption = new QLineEdit;
  edFileCaption->setReadOnly(true);
  edNParameters = new QLineEdit;
  edNParameters->setReadOnly(true);
  edNParameters->setMaximumWidth(60);
  Info->addWidget(edFileCaption, 1);
  Info->addWidget(edNParameters);
  Main->addLayout(Info);
  ListView = new QTreeWidget;
  ListView->setRootIsDecorated(false);
  ListView->setColumnCount(10);
  ListView->setHeaderLabels({"", QString::fromUtf8("Имя"), QString::fromUtf8("Характ."),
                             QString::fromUtf8("Размерн."), QString::fromUtf8("Дискрет."), "K0",
                             "K1", QString::fromUtf8("Длина"), "T0", "T1"});
  Main->addWidget(ListView, 1);
  // An item view receives its mouse events through the viewport, not through the widget itself.
  ListView->viewport()->installEventFilter(this);
}

// A press is noted and passed on, so the list can select the row before a drag reads it. Once the
// pointer has moved the system's drag distance with the left button down, the drag starts, and
// that move is kept from the list.
bool TPOSForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ListView->viewport()) {
    if (Event->type() == QEvent::MouseButtonPress) {
      FPressed = static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
      FPressAt = static_cast<QMouseEvent*>(Event)->position().toPoint();
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      FPressed = false;
    } else if (Event->type() == QEvent::MouseMove && FPressed &&
               (static_cast<QMouseEvent*>(Event)->position().toPoint() - FPressAt)
                       .manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared first because exec blocks until the drag ends and the release may not reach this
      // filter; D lives until exec has returned.
      FPressed = false;
      if (std::unique_ptr<TVXCustomDragObject> D = StartParameterDrag()) {
        auto* Drag = new QDrag(ListView);
        Drag->setMimeData(TExprForm::MimeOf(*D));
        Drag->exec(Qt::CopyAction);
      }
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// Defined here, where TCustomGraphVar is complete: unique_ptr cannot delete a type that the header
// only declares.
TPOSForm::~TPOSForm() = default;

void TPOSForm::LoadFile(const std::string& Name) {
  FileName = Name;
  edFileName->setText(QString::fromStdString(Name));
  TUsmFile F;
  std::string Error;
  switch (ReadUsmFile(Name, F, Error)) {
    case TUsmRead::Ignored:
      return;
    case TUsmRead::Failed:
      ShowMessageBox(Error, mtError, {mbOK});
      return;
    case TUsmRead::Read:
      break;
  }
  Title = F.Title;
  Parameters = std::move(F.Parameters);
  edFileCaption->setText(QString::fromStdString(Title));
  edNParameters->setText(QString::number(Parameters.size()));
  ListView->clear();
  auto G = [](float V) { return QString::fromStdString(FormatFloat(double(V), 6)); };
  for (size_t r = 0; r < Parameters.size(); ++r) {
    const TPOSParameter& P = Parameters[r];
    auto* It = new QTreeWidgetItem(ListView);
    It->setText(0, QString::number(r + 1));
    It->setText(1, QString::fromStdString(P.Name));
    It->setText(2, QString::fromStdString(P.Characteristic));
    It->setText(3, QString::fromStdString(P.Dimension));
    It->setText(4, G(P.Step));
    It->setText(5, G(P.K0));
    It->setText(6, G(P.K1));
    It->setText(7, QString::number(P.Count));
    It->setText(8, G(P.T0));
    It->setText(9, G(P.T1));
  }
}

std::unique_ptr<TVXCustomDragObject> TPOSForm::StartParameterDrag() {
  const QTreeWidgetItem* It = ListView->currentItem();
  // The current item can be left unselected, so both conditions are checked.
  if (!It || !It->isSelected()) return nullptr;
  const int Row = ListView->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(It));
  if (Row < 0 || Row >= int(Parameters.size())) return nullptr;
  const TPOSParameter& P = Parameters[size_t(Row)];
  TCustomGraphVar& V = *FVariable;
  V.ClearValues();
  if (OnAttachVariable) OnAttachVariable(V);
  // Together 6, the usage bits that Usable in the statistics window tests.
  V.DefaultUsage = 2 | 4;
  V.IsStatic = true;
  TSingleArray X, Y;
  // Each abscissa is computed from i in double precision and rounded once, so errors do not add
  // up: T0 10 and Step 0.5 give 11.5 for i = 3. Samples must hold at least Count values.
  for (int32_t i = 0; i < P.Count; ++i) {
    X.push_back(float(double(P.T0) + double(i) * double(P.Step)));
    Y.push_back(P.Samples[size_t(i)]);
  }
  V.SetValues(std::move(X), std::move(Y));
  V.Name = P.Name;
  auto D = std::make_unique<TVXCustomDragObject>();
  D->Items = {&V};
  // Lets a drop target refuse drags from its own widgets, as VariablesDragOver does.
  D->Sender = ListView;
  return D;
}
