/*
 * Lets the user convert a 3DS or ASC file to VXI, as the window around the TGraphConverter base.
 * Browsing for a source, or pressing Enter on a typed one, picks the format and proposes the
 * destination. The determine and convert buttons then run the estimate or the conversion inside
 * the click handler, with the controls disabled, and errors go to the report. Busy marks such a
 * run, and StopRequested asks it to end; each run clears that request first. GraphConverterForm
 * holds the window between ShowGraphConverter and the destructor.
 */
#include "input/shell/ui/GrCnvFrm_v2.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/elements/ElementFormat.h"
#include "input/model_ext/NetRegistry.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

TVXGraphConverterForm_v2* GraphConverterForm = nullptr;

namespace {

// Ends with a separator so that a value's name can be appended directly.
const char* const ProductKey = "\\Software\\Tarnex Software\\VX\\3.0\\";

// The folder of a file, with its trailing separator.
std::string FolderOf(const std::string& File) {
  std::string f = fs::path(File).parent_path().string();
  // The root already ends with a separator and must not get a second one: "/a/b.asc" gives "/a/",
  // and "/b.asc" gives "/".
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

// Changes ASCII letters only, so the result does not depend on the locale: "ship.3ds" gives
// ".3DS", and a name without an extension gives an empty string.
std::string UpperExt(const std::string& Name) {
  std::string e = fs::path(Name).extension().string();
  for (char& c : e)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return e;
}

// Enter in the source field.
class TEnterFilter : public QObject {
 public:
  // The form is also the filter's QObject parent, so Qt deletes the filter together with the form
  // it points to.
  explicit TEnterFilter(TVXGraphConverterForm_v2* F) : QObject(F), Form(F) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        Form->edFromfileKeyDown();
        // Returning true consumes the key, so the line edit does not handle Enter as well.
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }
  TVXGraphConverterForm_v2* Form;
};

}  // namespace

// Despite its name, this value keeps the folder of the last source file of either format, because
// SetSourceFile writes it for both.
std::string GrConvLastASCDirPath() { return std::string(ProductKey) + "VXGrConvASC_LastASCDir"; }
std::string GrConvLastVXIDirPath() { return std::string(ProductKey) + "VXGrConvASC_LastVXIDir"; }

// Widgets and layouts come first, then the starting state, and the handlers of the input controls
// are connected last. The initial setChecked and setValue calls therefore run no handler.
TVXGraphConverterForm_v2::TVXGraphConverterForm_v2(QWidget* Parent) : QWidget(Parent) {
  setObjectName("VXGraphConverterForm_v2");
  setWindowTitle(Q("Графический конвертер"));
  setWindowFlags(Qt::Tool);
  // An accepted close deletes the object, so the form has to be created with new and not used
  // after closing.
  setAttribute(Qt::WA_DeleteOnClose);

  edFromfile = new QLineEdit(this);
  edFromfile->setToolTip(Q("Импортируемый файл"));
  edFromfileButton = new QToolButton(this);
  edFromfileButton->setText("...");
  Label6 = new QLabel(Q("Из"), this);
  edTofile = new QLineEdit(this);
  edTofile->setToolTip(Q("Файл в VXI формате"));
  Label7 = new QLabel(Q("В"), this);
  cbAutoConvert = new QCheckBox(Q("Автоопределение масштабного множителя"), this);
  cbAutoConvert->setToolTip(Q("Автоматически подобрать масштаб"));
  cbAutoConvert->setChecked(true);
  gbMultiplier = new QGroupBox(Q("Масштабный множитель"), this);
  btDetermine = new QPushButton(Q("Определить"), gbMultiplier);
  RxCalcEdit1 = new QDoubleSpinBox(gbMultiplier);
  // The box rounds to eight decimals, while Multiplier can hold more; the handlers that show an
  // estimate have to allow for this.
  RxCalcEdit1->setDecimals(8);
  RxCalcEdit1->setRange(0, 1e12);
  RxCalcEdit1->setToolTip(Q("Величина множителя"));
  cbImportTex = new QCheckBox(Q("импортировать текстуру"), this);
  cbImportTex->setToolTip(Q("Включить в выходной VXI - файл \nданные о возможной текстуре."));
  cbImportTex->setEnabled(false);
  Memo2 = new QPlainTextEdit(this);
  Memo2->setReadOnly(true);
  bbtnConvert = new QPushButton(Q("Конвертировать"), this);
  bbtnConvert->setToolTip(Q("Начать процесс конвертирования"));
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  SpeedButton1->setToolTip(Q("Остановить конвертирование/чтение"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setToolTip(Q("Информационное окно"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Replaces the editor's built-in menu with pmClear, which is opened by the connection below.
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  pmClear = new QMenu(this);
  pmClear->addAction(Q("Очистить"), this, [this] { btClearClick(); });
  connect(Memo1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { pmClear->popup(Memo1->mapToGlobal(P)); });
  btClear = new QPushButton(Q("Очистить"), this);
  btClear->setToolTip(Q("Очистить информационное окно"));
  RxSpinEdit1 = new QSpinBox(this);
  RxSpinEdit1->setRange(0, 100000);
  RxSpinEdit1->setValue(10000);
  RxSpinEdit1->setToolTip(
      Q("Максимальное количество строк в окне.\nУстановите значение = 0 для отмены очистки."));
  Label1 = new QLabel(Q("Максимальная длина отчета"), this);
  Label3 = new QLabel(Q("строк"), this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);

  auto* Files = new QGridLayout;
  Files->addWidget(Label6, 0, 0);
  Files->addWidget(edFromfile, 0, 1);
  Files->addWidget(edFromfileButton, 0, 2);
  Files->addWidget(Label7, 1, 0);
  Files->addWidget(edTofile, 1, 1, 1, 2);
  auto* Mult = new QHBoxLayout(gbMultiplier);
  Mult->addWidget(RxCalcEdit1, 1);
  Mult->addWidget(btDetermine);
  auto* Left = new QVBoxLayout;
  Left->addWidget(cbAutoConvert);
  Left->addWidget(gbMultiplier);
  Left->addWidget(cbImportTex);
  Left->addStretch(1);
  auto* Middle = new QHBoxLayout;
  Middle->addLayout(Left, 1);
  Middle->addWidget(Memo2, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(bbtnConvert);
  Buttons->addWidget(SpeedButton1);
  Buttons->addStretch(1);
  Buttons->addWidget(Label1);
  Buttons->addWidget(RxSpinEdit1);
  Buttons->addWidget(Label3);
  Buttons->addWidget(btClear);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(Files);
  Main->addLayout(Middle);
  Main->addLayout(Buttons);
  Main->addWidget(Memo1, 1);
  Main->addWidget(ProgressBar1);
  resize(620, 520);

  // FormCreate.
  StopRequested = false;
  Use3DS = false;
  Multiplier = 1;
  RxCalcEdit1->setValue(Multiplier);
  Memo2->setPlainText(QString::fromStdString(LoadString(882)));
  // The toggled signal is not connected yet, so the handler is called by hand to disable the
  // multiplier controls while the automatic choice is checked.
  cbAutoConvertClick();
  OnLog = [this](const std::string& L) { AppendReport(L); };
  // The conversion occupies the click handler, so clicks on stop or close can take effect during
  // it only when pending events are let through here.
  OnProcessMessages = [] { ProcessMessages(); };
  // Progress values are taken as percent, since the bar runs from 0 to 100.
  OnProgress = [this](int32_t P) { ProgressBar1->setValue(P); };

  connect(edFromfileButton, &QToolButton::clicked, this, [this] { edFromfileButtonClick(); });
  edFromfile->installEventFilter(new TEnterFilter(this));
  connect(cbAutoConvert, &QCheckBox::toggled, this, [this] { cbAutoConvertClick(); });
  connect(RxCalcEdit1, &QDoubleSpinBox::valueChanged, this, [this] { RxCalcEdit1Change(); });
  connect(btDetermine, &QPushButton::clicked, this, [this] { btDetermineClick(); });
  connect(bbtnConvert, &QPushButton::clicked, this, [this] { bbtnConvertClick(); });
  connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TVXGraphConverterForm_v2::~TVXGraphConverterForm_v2() {
  // FormDestroy.
  if (GraphConverterForm == this) GraphConverterForm = nullptr;
}

void TVXGraphConverterForm_v2::closeEvent(QCloseEvent* Event) {
  // A running conversion is stopped first; its loop ends at the next check.
  if (Busy) {
    StopRequested = true;
    // Accepting now would delete the form while its own conversion is still on the call stack. The
    // request is not remembered, so the user has to close the window again after the run has
    // ended.
    Event->ignore();
    return;
  }
  Materials.clear();
  Objects.clear();
  Event->accept();
}

int TVXGraphConverterForm_v2::ReportLineCount() const {
  // An empty text document still has one block, so blockCount alone would report one line for an
  // empty report.
  return Memo1->document()->isEmpty() ? 0 : Memo1->document()->blockCount();
}

void TVXGraphConverterForm_v2::AppendReport(const std::string& Line) {
  const int Limit = RxSpinEdit1->value();
  if (Limit > 0 && Limit < ReportLineCount()) Memo1->clear();
  Memo1->appendPlainText(QString::fromStdString(Line));
}

// Use3DS decides here and in ConvertProc alike, so an estimate and the conversion after it treat
// the file as the same format.
double TVXGraphConverterForm_v2::EstimateProc(const std::string& Source) {
  return Use3DS ? Estimate3DSMultiplier(Source) : EstimateASCMultiplier(Source);
}

bool TVXGraphConverterForm_v2::ConvertProc(const std::string& Source,
                                           const std::string& Destination) {
  // Both fields are read anew for each conversion, so the converter gets the current state of the
  // window.
  ImportTexture = cbImportTex->isChecked();
  DestinationText = edTofile->text().toStdString();
  return Use3DS ? Convert3DS(Source, Destination) : ConvertASC(Source, Destination);
}

void TVXGraphConverterForm_v2::SetSourceFile(const std::string& FileName) {
  const std::string Name = StripQuotes(FileName);
  std::error_code Ec;
  // A missing file, a folder or an empty name changes neither the stored folder nor the
  // destination. The error code overload reports file system errors without throwing.
  if (Name.empty() || !fs::is_regular_file(fs::path(Name), Ec)) return;
  RegWriteString(GrConvLastASCDirPath(), FolderOf(Name));
  std::string Folder = RegReadString(GrConvLastVXIDirPath(), InstallRoot + "/bin/graph");
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  // The destination keeps the source's base name and takes the folder of the last successful
  // conversion: "/in/ship.3ds" with "/out" stored gives "/out/ship.vxi".
  edTofile->setText(QString::fromStdString(
      Folder + fs::path(Name).filename().replace_extension(".vxi").string()));
}

void TVXGraphConverterForm_v2::edFromfileButtonClick() {
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = RegReadString(GrConvLastASCDirPath(), "");
  R.Filter = LoadString(878);
  std::string Chosen;
  // Cancelling leaves the names, the format and any objects already read as they were.
  if (!RunFileDialog(R, Chosen)) return;
  edFromfile->setText(QString::fromStdString(Chosen));
  edFromfileAfterDialog(Chosen);
}

void TVXGraphConverterForm_v2::edFromfileAfterDialog(const std::string& Name) {
  SetSourceFile(Name);
  const std::string Ext = UpperExt(StripQuotes(Name));
  // Any other extension leaves the format chosen before in force.
  if (Ext == ".ASC")
    Use3DS = false;
  else if (Ext == ".3DS")
    Use3DS = true;
  // The next 3DS operation reads the new file.
  Objects.clear();
}

void TVXGraphConverterForm_v2::edFromfileKeyDown() {
  // A typed name chooses the format by its extension as a chosen one does.
  edFromfileAfterDialog(edFromfile->text().toStdString());
}

void TVXGraphConverterForm_v2::cbAutoConvertClick() {
  gbMultiplier->setEnabled(!cbAutoConvert->isChecked());
  RxCalcEdit1->setEnabled(gbMultiplier->isEnabled());
  btDetermine->setEnabled(gbMultiplier->isEnabled());
}

void TVXGraphConverterForm_v2::RxCalcEdit1Change() { Multiplier = RxCalcEdit1->value(); }

// Brackets each run: false before it and true after it, with Busy as the inverse. The stop button
// is deliberately not in the list, since it has to stay usable during a run.
void TVXGraphConverterForm_v2::SetControlsEnabled(bool Enabled) {
  Busy = !Enabled;
  for (QWidget* W : {static_cast<QWidget*>(cbAutoConvert), static_cast<QWidget*>(cbImportTex),
                     static_cast<QWidget*>(btClear), static_cast<QWidget*>(bbtnConvert)})
    W->setEnabled(Enabled);
  // After a run the manual controls come back only if the automatic choice is off, as in
  // cbAutoConvertClick.
  const bool Manual = Enabled && !cbAutoConvert->isChecked();
  RxCalcEdit1->setEnabled(Manual);
  btDetermine->setEnabled(Manual);
}

// Turns a std::exception into a report line and a false result, so the callers always get to the
// line that enables the controls again. Exceptions of other types pass through.
template <typename F>
bool TVXGraphConverterForm_v2::Guarded(F&& Step) {
  try {
    Step();
    return true;
  } catch (const std::exception& E) {
    ConverterLog(LoadString(871) + " " + E.what(), true);
  }
  return false;
}

void TVXGraphConverterForm_v2::btDetermineClick() {
  // Drops a stop request left from an earlier run, which would otherwise end this one at its first
  // check.
  StopRequested = false;
  if (edFromfile->text().isEmpty()) {
    ShowMessageBox("File 'From' name is empty", mtError, {mbOK});
    return;
  }
  // Must come before ProcessMessages: a second click already waiting in the queue then finds the
  // convert and determine buttons disabled.
  SetControlsEnabled(false);
  ProcessMessages();
  Memo1->clear();
  Guarded([&] {
    // If the estimate throws, the assignment does not happen, and both Multiplier and the box keep
    // their previous values.
    Multiplier = EstimateProc(edFromfile->text().toStdString());
    // Without the blocker, setValue would call RxCalcEdit1Change and put the rounded number back
    // into Multiplier: an estimate of 0.123456789012 would become 0.12345679.
    const QSignalBlocker Block(RxCalcEdit1);
    RxCalcEdit1->setValue(Multiplier);
  });
  SetControlsEnabled(true);
}

void TVXGraphConverterForm_v2::bbtnConvertClick() {
  StopRequested = false;
  if (edTofile->text().isEmpty()) {
    ShowMessageBox("File 'To' name is empty", mtError, {mbOK});
    return;
  }
  if (edFromfile->text().isEmpty()) {
    ShowMessageBox("File 'From' name is empty", mtError, {mbOK});
    return;
  }
  ConverterLog("MULTIPLIER: " + GeneralText(Multiplier, 15), false);
  ConverterLog(" ", false);
  SetControlsEnabled(false);
  ProcessMessages();
  // Taken once, because the file fields stay enabled during the run; the estimate, the conversion
  // and the stored folder all work from these copies.
  const std::string Source = edFromfile->text().toStdString();
  const std::string Destination = edTofile->text().toStdString();
  // Tells a conversion that returned false from one that threw, which Ok reports.
  bool Written = false;
  const bool Ok = Guarded([&] {
    if (cbAutoConvert->isChecked()) {
      Multiplier = EstimateProc(Source);
      const QSignalBlocker Block(RxCalcEdit1);
      RxCalcEdit1->setValue(Multiplier);
    }
    Written = ConvertProc(Source, Destination);
  });
  // The folder is remembered only after a conversion that neither threw nor returned false, so a
  // failed attempt does not change the next proposal. Quotes around a typed name are removed
  // first.
  if (Ok && Written) RegWriteString(GrConvLastVXIDirPath(), FolderOf(StripQuotes(Destination)));
  SetControlsEnabled(true);
}

void TVXGraphConverterForm_v2::btClearClick() { Memo1->clear(); }

void TVXGraphConverterForm_v2::SpeedButton1Click() { StopRequested = true; }

TVXGraphConverterForm_v2* ShowGraphConverter() {
  if (GraphConverterForm == nullptr) {
    // Without a parent, the window lives until it is closed; its destructor then resets the
    // pointer, and the next call creates a new one.
    GraphConverterForm = new TVXGraphConverterForm_v2(nullptr);
    if (QScreen* S = GraphConverterForm->screen()) {
      QRect R = GraphConverterForm->frameGeometry();
      // Centres the window in the part of the screen left free by panels and taskbars.
      R.moveCenter(S->availableGeometry().center());
      GraphConverterForm->move(R.topLeft());
    }
    GraphConverterForm->show();
  } else {
    // An open window keeps its position, file names and report and is only brought to the front.
    GraphConverterForm->show();
    GraphConverterForm->raise();
    GraphConverterForm->activateWindow();
  }
  return GraphConverterForm;
}
