/*
 * Lets the user edit a private copy of the simulator options on three tabbed pages. RunIntOptions
 * copies the caller's options in, ShowOptions fills the controls from them, and done reads the
 * controls back before the dialog closes. The copy reaches the caller only after an accepted
 * result. While the dialog is open the number example follows the controls, not the stored
 * options.
 */
#include "sim/shell/ui/IntOptions.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/Paths.h"

namespace {
constexpr int32_t TextClearPrefix = 773;
// ShowOptions writes the same number as literal text, so the two must be changed together.
constexpr double ExampleNumber = 12345.6789;
}  // namespace

// Builds the controls and connects them but does not fill them. ShowOptions has to run before the
// dialog closes, or done would copy the blank controls into Options.
TIntOptions::TIntOptions(QWidget* Parent) : QDialog(Parent), Options(SimulatorProductKey) {
  setWindowTitle(QString::fromUtf8("Опции интегратора"));
  Pages = new QTabWidget(this);

  // General page.
  auto* general = new QWidget;
  auto* gl = new QVBoxLayout(general);
  chkAutoOpenLastObject =
      new QCheckBox(QString::fromUtf8("Открывать последнюю модель при запуске"));
  chkZDown = new QCheckBox(QString::fromUtf8("Ось Z направлена вниз"));
  auto* saveBox = new QGroupBox(QString::fromUtf8("Сохранять при выходе из модели"));
  auto* sl = new QVBoxLayout(saveBox);
  chkDesktop = new QCheckBox(QString::fromUtf8("Конфигурацию расчета (last.icf)"));
  chkInitial = new QCheckBox(QString::fromUtf8("Начальное состояние (last.xv)"));
  chkIdentifiers = new QCheckBox(QString::fromUtf8("Идентификаторы (last.par)"));
  chkRWCfg = new QCheckBox(QString::fromUtf8("Конфигурацию ж/д экипажа (last.rwc)"));
  for (QCheckBox* c : {chkDesktop, chkInitial, chkIdentifiers, chkRWCfg}) sl->addWidget(c);
  chkDropDownGraph =
      new QCheckBox(QString::fromUtf8("Всплывающая панель инструментов новых графиков"));
  chkAutoDeleteVariables =
      new QCheckBox(QString::fromUtf8("Удалять переменные, не подходящие к модели"));
  ceCommentPrefix = new QLineEdit;
  QAction* clear = ceCommentPrefix->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                              QLineEdit::TrailingPosition);
  clear->setToolTip(Q(LoadString(TextClearPrefix)));
  // Clears only the field; the option itself changes when ReadControls runs.
  connect(clear, &QAction::triggered, this, [this] { ceCommentPrefix->clear(); });
  deTemporaryFilesPath = new QLineEdit;
  QAction* browse = deTemporaryFilesPath->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                    QLineEdit::TrailingPosition);
  connect(browse, &QAction::triggered, this, [this] {
    // The dialog gets the current path in d, and the field is rewritten only if it reports
    // success, so cancelling keeps the old path.
    std::string d = deTemporaryFilesPath->text().toStdString();
    if (ChooseFolderDialog({}, d)) deTemporaryFilesPath->setText(Q(d));
  });
  for (QCheckBox* c : {chkAutoOpenLastObject, chkZDown}) gl->addWidget(c);
  gl->addWidget(saveBox);
  gl->addWidget(chkDropDownGraph);
  gl->addWidget(chkAutoDeleteVariables);
  auto* gf = new QFormLayout;
  gf->addRow(QString::fromUtf8("Префикс комментария:"), ceCommentPrefix);
  gf->addRow(QString::fromUtf8("Папка временных файлов:"), deTemporaryFilesPath);
  gl->addLayout(gf);
  gl->addStretch();
  Pages->addTab(general, QString::fromUtf8("Общие"));

  // Number format of exported values.
  auto* numbers = new QWidget;
  auto* nf = new QFormLayout(numbers);
  cbFormat = new QComboBox;
  // The position of an entry is the value stored in ExportFloatFormat, and ShowExample maps 0, 1
  // and 2 to general, exponent and fixed. Reordering the entries would change what saved options
  // mean.
  cbFormat->addItems({QString::fromUtf8("Общий"), QString::fromUtf8("Экспоненциальный"),
                      QString::fromUtf8("Фиксированный")});
  sePrecision = new QSpinBox;
  // A spin box clamps what it is given: a stored precision of 20 would show as 18 and be read back
  // as 18 on closing. The digits box below behaves the same.
  sePrecision->setRange(0, 18);
  seDigits = new QSpinBox;
  seDigits->setRange(0, 18);
  lbSourceNumberExample = new QLabel;
  lbFormattedNumberExample = new QLabel;
  nf->addRow(QString::fromUtf8("Формат:"), cbFormat);
  nf->addRow(QString::fromUtf8("Значащих цифр:"), sePrecision);
  nf->addRow(QString::fromUtf8("Цифр:"), seDigits);
  nf->addRow(QString::fromUtf8("Число:"), lbSourceNumberExample);
  nf->addRow(QString::fromUtf8("При экспорте:"), lbFormattedNumberExample);
  Pages->addTab(numbers, QString::fromUtf8("Формат чисел"));
  connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { ShowExample(); });
  connect(sePrecision, &QSpinBox::valueChanged, this, [this] { ShowExample(); });
  connect(seDigits, &QSpinBox::valueChanged, this, [this] { ShowExample(); });

  // Excel export.
  auto* excel = new QWidget;
  auto* el = new QVBoxLayout(excel);
  chkTitle = new QCheckBox(QString::fromUtf8("Заголовок диаграммы"));
  chkLegend = new QCheckBox(QString::fromUtf8("Легенда"));
  chkIncludeName = new QCheckBox(QString::fromUtf8("Имя переменной в названии ряда"));
  chkIncludeComment = new QCheckBox(QString::fromUtf8("Комментарий переменной в названии ряда"));
  chkDeleteSeries = new QCheckBox(QString::fromUtf8("Удалять ряды шаблона"));
  for (QCheckBox* c : {chkTitle, chkLegend, chkIncludeName, chkIncludeComment, chkDeleteSeries})
    el->addWidget(c);
  auto* tl = new QHBoxLayout;
  eTemplateFile = new QLineEdit;
  bShowFileDialog = new QPushButton("...");
  tl->addWidget(new QLabel(QString::fromUtf8("Шаблон:")));
  tl->addWidget(eTemplateFile, 1);
  tl->addWidget(bShowFileDialog);
  el->addLayout(tl);
  el->addStretch();
  Pages->addTab(excel, QString::fromUtf8("Экспорт в Excel"));
  // toggled also fires when code changes the box, but only if its state really changes;
  // ShowOptions allows for that.
  connect(chkLegend, &QCheckBox::toggled, this, [this] { chkLegendClick(); });
  connect(bShowFileDialog, &QPushButton::clicked, this, [this] { bShowFileDialogClick(); });

  btnOk = new QPushButton(QString::fromUtf8("Принять"));
  btnCancel = new QPushButton(QString::fromUtf8("Отменить"));
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addLayout(buttons);
  Pages->setCurrentIndex(0);
  // If the dialog is never closed through accept, RunIntOptions reads this result and leaves the
  // caller's options alone.
  setResult(QDialog::Rejected);
}

// The counterpart of ReadControls: an option added to one needs its line in the other, or closing
// the dialog would lose or overwrite it.
void TIntOptions::ShowOptions() {
  const TSimulatorOptions& O = Options;
  chkAutoOpenLastObject->setChecked(O.AutoOpenLastObject);
  chkZDown->setChecked(O.ZDown);
  chkDesktop->setChecked(O.AutoSaveDesktop);
  chkInitial->setChecked(O.AutoSaveInitial);
  chkIdentifiers->setChecked(O.AutoSaveIdentifiers);
  chkRWCfg->setChecked(O.AutoSaveRWCfg);
  chkDropDownGraph->setChecked(O.DropDownGraph);
  chkAutoDeleteVariables->setChecked(O.AutoDeleteVars);
  ceCommentPrefix->setText(Q(O.CommentPrefix));
  deTemporaryFilesPath->setText(Q(O.TemporaryPathes));
  // The blockers last to the end of the method. Without them each setter that changes a value
  // would call ShowExample with some controls new and others still old.
  const QSignalBlocker b1(cbFormat), b2(sePrecision), b3(seDigits);
  // A stored format outside 0 to 2, say 7, selects nothing (index -1). ReadControls then skips the
  // format, so the 7 survives unless the user picks an entry.
  cbFormat->setCurrentIndex(
      O.ExportFloatFormat >= 0 && O.ExportFloatFormat <= 2 ? O.ExportFloatFormat : -1);
  sePrecision->setValue(O.Precision);
  seDigits->setValue(O.Digits);
  lbSourceNumberExample->setText("12345.6789");
  // The first example is formatted by the options themselves; ShowExample takes over from the
  // controls once one of them changes.
  lbFormattedNumberExample->setText(Q(O.FormatNumber(ExampleNumber)));
  chkTitle->setChecked(O.xlsTitle);
  chkLegend->setChecked(O.xlsLegend);
  chkIncludeName->setChecked(O.xlsName);
  chkIncludeComment->setChecked(O.xlsComment);
  chkDeleteSeries->setChecked(O.xlsDeleteSeries);
  eTemplateFile->setText(Q(O.xlsTemplateFile));
  eTemplateFile->setToolTip(Q(O.xlsTemplateFile));
  // Called directly because a legend box that already had the right state sends no toggled signal,
  // and the two dependent boxes would keep their old enabling.
  chkLegendClick();
}

// Reads the three controls rather than Options, so the example shows choices not yet accepted.
// Index 2 and the empty selection -1 both take the last branch and show the fixed format.
void TIntOptions::ShowExample() {
  const int32_t i = cbFormat->currentIndex();
  const int32_t format = i == 0 ? effGeneral : (i == 1 ? effExponent : effFixed);
  lbFormattedNumberExample->setText(
      Q(FormatFloat(ExampleNumber, format, sePrecision->value(), seDigits->value())));
}

// Only enabling changes. The two boxes keep their ticks while the legend is off, and ReadControls
// still stores them.
void TIntOptions::chkLegendClick() {
  chkIncludeName->setEnabled(chkLegend->isChecked());
  chkIncludeComment->setEnabled(chkLegend->isChecked());
}

void TIntOptions::bShowFileDialogClick() {
  // The file dialog opens in the Templates folder if it can be resolved, otherwise in the
  // installation root.
  const auto folder = ResolveInstallPath(InstallRoot, "Templates");
  TFileDialogRequest R;
  R.Dir = folder ? folder->string() : InstallRoot;
  R.Filter = "Файлы Microsoft Excel (*.xls)|*.xls";
  R.DefaultExt = "xls";
  std::string Chosen;
  // On cancel or an empty name both the option and the field stay as they were.
  if (!RunFileDialog(R, Chosen) || Chosen.empty()) return;
  const QString f = Q(Chosen);
  // The option is set at once along with the field. ReadControls later takes the field's text
  // again, so a path typed by hand afterwards wins.
  Options.xlsTemplateFile = f.toStdString();
  eTemplateFile->setText(f);
  eTemplateFile->setToolTip(f);
}

// Copies the values without checking them; the limits on numbers come from the spin boxes.
// Disabled boxes are read like enabled ones.
void TIntOptions::ReadControls() {
  TSimulatorOptions& O = Options;
  O.AutoOpenLastObject = chkAutoOpenLastObject->isChecked();
  O.ZDown = chkZDown->isChecked();
  O.AutoSaveDesktop = chkDesktop->isChecked();
  O.AutoSaveInitial = chkInitial->isChecked();
  O.AutoSaveIdentifiers = chkIdentifiers->isChecked();
  O.AutoSaveRWCfg = chkRWCfg->isChecked();
  O.DropDownGraph = chkDropDownGraph->isChecked();
  O.AutoDeleteVars = chkAutoDeleteVariables->isChecked();
  O.CommentPrefix = ceCommentPrefix->text().toStdString();
  O.TemporaryPathes = deTemporaryFilesPath->text().toStdString();
  // Index -1 means that no entry is selected, and the stored format is then kept.
  if (cbFormat->currentIndex() >= 0) O.ExportFloatFormat = cbFormat->currentIndex();
  O.Precision = sePrecision->value();
  O.Digits = seDigits->value();
  O.xlsTitle = chkTitle->isChecked();
  O.xlsLegend = chkLegend->isChecked();
  O.xlsName = chkIncludeName->isChecked();
  O.xlsComment = chkIncludeComment->isChecked();
  O.xlsDeleteSeries = chkDeleteSeries->isChecked();
  O.xlsTemplateFile = eTemplateFile->text().toStdString();
}

// Accept and reject both end here, so this one override covers the two buttons. The controls are
// read before the base call closes the dialog and reports it finished. Options changes on
// rejection too, but RunIntOptions then discards the copy.
void TIntOptions::done(int Result) {
  ReadControls();
  QDialog::done(Result);
}

bool RunIntOptions(TSimulatorOptions& Program, QWidget* Parent,
                   const std::function<void(TIntOptions&)>& Interact) {
  TIntOptions dlg(Parent);
  // The copy must be filled before ShowOptions, which takes the control values from it.
  dlg.Options.Assign(Program);
  dlg.ShowOptions();
  int result;
  if (Interact) {
    // There is no modal loop on this path, so Interact must accept the dialog for its changes to
    // count. If it returns without closing it, the result is still Rejected.
    Interact(dlg);
    result = dlg.result();
  } else {
    result = dlg.exec();
  }
  if (result != QDialog::Accepted) return false;
  Program.Assign(dlg.Options);
  return true;
}
