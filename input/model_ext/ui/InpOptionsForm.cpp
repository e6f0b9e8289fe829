/*
 * Builds the options dialog and moves values between the global settings and the widgets. The
 * constructor creates all pages, then FormCreate copies InputOptions into the working copy Options
 * and fills the widgets from it. Handlers of the widgets change that copy, and btnAcceptClick
 * passes it on together with the two folder lists, while Cancel drops it. Both ways of closing go
 * through done, which runs FormClose once to store the view settings and release the global
 * pointer. The compiler searches start from the working copy and write what they find back into it
 * and into the edits.
 */
#include "input/model_ext/ui/InpOptionsForm.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/VXComps.h"
#include "graphics3d/elements/ViewSettings.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/NetRegistry.h"
#include "input/model_ext/ui/PathEdit.h"
#include "platform/Messages.h"

// The dialog now open, or null. The constructor sets it, and FormClose or the destructor clears
// it.
TInpOptionsForm* InpOptionsForm = nullptr;

namespace {

// Each path takes two grid rows, the label at Row * 2 and the edit below it, so Row 3 lands in
// grid rows 6 and 7. Label also becomes the title of the edit's dialog.
TPathEdit* AddPathRow(QGridLayout* Grid, int Row, const char* Label, TPathEdit::TPathKind Kind,
                      const char* Name) {
  auto* edit = new TPathEdit(Kind);
  edit->setObjectName(Name);
  edit->DialogTitle = Label;
  auto* label = new QLabel(U(Label));
  label->setBuddy(edit);
  Grid->addWidget(label, Row * 2, 0);
  Grid->addWidget(edit, Row * 2 + 1, 0);
  return edit;
}

// The file is asked for its version only if it is executable, and an empty version counts as a
// refusal.
bool FileAnswersAsPascalCompiler(const std::string& Path) {
  return IsExecutableFile(Path) && !PascalCompilerVersion(Path).empty();
}

bool FileAnswersAsCppCompiler(const std::string& Path) {
  return IsExecutableFile(Path) && CppCompilerAnswers(Path);
}

}  // namespace

TInpOptionsForm::TInpOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("InpOptionsForm");
  setWindowTitle(U("Настройки"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  InpOptionsForm = this;

  auto* main = new QVBoxLayout(this);
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  main->addWidget(PageControl1);
  tsPaths = new QWidget;
  tsCommon = new QWidget;
  tsAnimation = new QWidget;
  PageControl1->addTab(tsPaths, U("Пути"));
  PageControl1->addTab(tsCommon, U("Общие"));
  PageControl1->addTab(tsAnimation, U("Анимационное окно"));
  // The page is hidden but still has to be built, because FormCreate and FormClose use its widgets
  // without a null check.
  PageControl1->setTabVisible(2, false);
  BuildPathsPage();
  BuildCommonPage();
  BuildAnimationPage();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnAccept = new QPushButton(U("Принять"));
  btnAccept->setObjectName("btnAccept");
  btnCancel = new QPushButton(U("Отменить"));
  btnCancel->setObjectName("btnCancel");
  // In a QDialog an auto-default button is pressed by Enter, which would close the dialog while a
  // path is being typed.
  btnAccept->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnAccept);
  buttons->addWidget(btnCancel);
  main->addLayout(buttons);
  connect(btnAccept, &QPushButton::clicked, this, &TInpOptionsForm::btnAcceptClick);
  connect(btnCancel, &QPushButton::clicked, this, &TInpOptionsForm::btnCancelClick);

  resize(450, 304);
  // Has to come last, since it fills widgets of all three pages.
  FormCreate();
}

TInpOptionsForm::~TInpOptionsForm() {
  // The comparison keeps the destructor from clearing a pointer that already belongs to another
  // dialog. After a normal close FormClose has cleared it, so this matters for a form destroyed
  // without done.
  if (InpOptionsForm == this) InpOptionsForm = nullptr;
}

void TInpOptionsForm::BuildPathsPage() {
  auto* lay = new QVBoxLayout(tsPaths);
  PageControl2 = new QTabWidget;
  PageControl2->setObjectName("PageControl2");
  lay->addWidget(PageControl2);
  tsDelphi = new QWidget;
  tsC = new QWidget;
  tsBuilderC = new QWidget;
  tsSubsystems = new QWidget;
  tsSearchPaths = new QWidget;
  // The compilers this system builds its model libraries with: Free Pascal
  // for Pascal, g++ (or clang++) for C++.
  PageControl2->addTab(tsDelphi, "Pascal");
  PageControl2->addTab(tsC, "C++");
  PageControl2->addTab(tsBuilderC, "BuilderC++");
  PageControl2->addTab(tsSubsystems, U("Подсистемы"));
  PageControl2->addTab(tsSearchPaths, U("Пути для поиска"));
  // The index follows the order of the addTab calls above, so a page inserted before "BuilderC++"
  // would need a new number here.
  PageControl2->setTabVisible(2, false);

  // Delphi: the Pascal compiler and its run-time units.
  {
    auto* page = new QVBoxLayout(tsDelphi);
    gbDelphi = new QGroupBox("Free Pascal (fpc)");
    auto* grid = new QGridLayout(gbDelphi);
    // The two Pascal edits have no OnAccept handler. Their texts reach Options in btnAcceptClick,
    // after one more Validate.
    feDCC32Path = AddPathRow(grid, 0, "Компилятор fpc", TPathEdit::pkFile, "feDCC32Path");
    feDCC32Path->Filter = "All files (*)|*";  // programs here carry no ".exe"
    feDCC32Path->Check = FileAnswersAsPascalCompiler;
    feDCUPath =
        AddPathRow(grid, 1, "Путь к модулям Free Pascal (*.ppu)", TPathEdit::pkFolder, "feDCUPath");
    // The folder is recognised by the compiled System unit in it.
    feDCUPath->Check = [](const std::string& p) { return FolderHolds(p, "system.ppu"); };
    page->addWidget(gbDelphi);
    auto* row = new QHBoxLayout;
    btnDelphiCompiler = new QPushButton(U("Найти fpc"));
    btnDelphiCompiler->setObjectName("btnDelphiCompiler");
    chkDelphiNet = new QCheckBox(U("Сеть"));
    cbDlephiResources = new QComboBox;
    cbDlephiResources->setObjectName("cbDlephiResources");
    // Stays hidden until the network box is ticked, see NetToggled.
    cbDlephiResources->setVisible(false);
    row->addWidget(btnDelphiCompiler);
    row->addWidget(chkDelphiNet);
    row->addWidget(cbDlephiResources, 1);
    row->addStretch();
    page->addLayout(row);
    page->addStretch();
    connect(btnDelphiCompiler, &QPushButton::clicked, this,
            &TInpOptionsForm::btnDelphiCompilerClick);
    connect(chkDelphiNet, &QCheckBox::toggled, this,
            [this] { NetToggled(chkDelphiNet, cbDlephiResources); });
  }
  // C++: the compiler, its library and header folders.
  {
    auto* page = new QVBoxLayout(tsC);
    gbC = new QGroupBox("GNU C++ (g++) / Clang (clang++)");
    auto* grid = new QGridLayout(gbC);
    feClPath = AddPathRow(grid, 0, "Компилятор g++/clang++", TPathEdit::pkFile, "feClPath");
    feClPath->Check = FileAnswersAsCppCompiler;
    // The handlers of this page put the path straight into the working copy, which is why
    // btnAcceptClick does not read the C++ edits again.
    feClPath->OnAccept = [this](const std::string& p) { Options.VisualCLPath = p; };
    feCLibPath = AddPathRow(grid, 1, "Путь к библиотекам C", TPathEdit::pkFolder, "feCLibPath");
    // One of the two libraries is enough, so a folder with the C library alone also passes.
    feCLibPath->Check = [](const std::string& p) {
      return FolderHolds(p, "libstdc++.so") || FolderHolds(p, "libc.so");
    };
    feCLibPath->OnAccept = [this](const std::string& p) { Options.VisualCLibPath = p; };
    feClhPath = AddPathRow(grid, 2, "Пути к *.h - файлам C", TPathEdit::pkFolder, "feClhPath");
    feClhPath->Check = [](const std::string& p) { return FolderHolds(p, "stdlib.h"); };
    feClhPath->OnAccept = [this](const std::string& p) { Options.VisualCHPath = p; };
    feMFCLibPath =
        AddPathRow(grid, 3, "Путь к библиотекам MFC", TPathEdit::pkFolder, "feMFCLibPath");
    feMFCLibPath->OnAccept = [this](const std::string& p) { Options.VisualMFCLibPath = p; };
    feMFCHPath = AddPathRow(grid, 4, "Пути к *.h - файлам MFC", TPathEdit::pkFolder, "feMFCHPath");
    feMFCHPath->OnAccept = [this](const std::string& p) { Options.VisualMFCHPath = p; };
    // Grid rows 6 to 9 are the labels and edits of the two MFC paths, rows 3 and 4 of AddPathRow.
    // They are hidden yet exist, because FormCreate fills them. Adding a path above them shifts
    // these numbers by two. The test for null covers empty cells, for which itemAtPosition returns
    // null.
    for (int r = 6; r < 10; ++r)
      for (int c = 0; c < 1; ++c)
        if (QLayoutItem* it = grid->itemAtPosition(r, c); it && it->widget())
          it->widget()->setVisible(false);
    page->addWidget(gbC);
    auto* row = new QHBoxLayout;
    btvVisualCCompiler = new QPushButton(U("Найти g++"));
    btvVisualCCompiler->setObjectName("btvVisualCCompiler");
    btvBilderCompiler = new QPushButton(U("Найти clang++"));
    btvBilderCompiler->setObjectName("btvBilderCompiler");
    chkCNet = new QCheckBox(U("Сеть"));
    cbCResources = new QComboBox;
    cbCResources->setObjectName("cbCResources");
    cbCResources->setVisible(false);
    row->addWidget(btvVisualCCompiler);
    row->addWidget(btvBilderCompiler);
    row->addWidget(chkCNet);
    row->addWidget(cbCResources, 1);
    page->addLayout(row);
    page->addStretch();
    connect(btvVisualCCompiler, &QPushButton::clicked, this,
            &TInpOptionsForm::btvVisualCCompilerClick);
    connect(btvBilderCompiler, &QPushButton::clicked, this,
            &TInpOptionsForm::btvBilderCompilerClick);
    connect(chkCNet, &QCheckBox::toggled, this, [this] { NetToggled(chkCNet, cbCResources); });
  }
  // BuilderC++ (hidden): kept and stored only.
  {
    auto* grid = new QGridLayout(tsBuilderC);
    feBCC32Path = AddPathRow(grid, 0, "Компилятор bcc32.exe", TPathEdit::pkFile, "feBCC32Path");
    feBCC32Path->Filter = "All files (*)|*";  // programs here carry no ".exe"
    feBCC32Path->OnAccept = [this](const std::string& p) { Options.BCCPath = p; };
    grid->setRowStretch(2, 1);
  }
  // The two folder lists.
  auto listPage = [this](QWidget* Page, QListWidget*& List, QToolButton*& Add, QToolButton*& Del,
                         const char* Name, int32_t Caption) {
    auto* lay = new QHBoxLayout(Page);
    List = new QListWidget;
    List->setObjectName(Name);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Insert and Delete pressed in the list arrive in eventFilter, which does the same as the two
    // buttons.
    List->installEventFilter(this);
    lay->addWidget(List, 1);
    auto* col = new QVBoxLayout;
    Add = SpeedButton(Page, "btnAdd", "Добавить путь к списку", QStyle::SP_FileDialogNewFolder);
    Del = SpeedButton(Page, "btnDelete", "Удалить путь из списка", QStyle::SP_TrashIcon);
    col->addWidget(Add);
    col->addWidget(Del);
    col->addStretch();
    lay->addLayout(col);
    // List is a reference to a member pointer, and the handlers live longer than this call. They
    // therefore capture a plain copy of the pointer by value.
    QListWidget* list = List;
    connect(Add, &QToolButton::clicked, this, [this, list, Caption] { AddPath(list, Caption); });
    connect(Del, &QToolButton::clicked, this, [this, list] { DeletePaths(list); });
  };
  // 316 and 638 are the text numbers of the folder dialog's caption. eventFilter repeats them for
  // the Insert key, so the two places must be changed together.
  listPage(tsSubsystems, lstSubsPathes, btnAddSubsPath, btnDelSubsPath, "lstSubsPathes", 316);
  listPage(tsSearchPaths, lstSearchPaths, btnAddSearchPath, btnDelSearchPath, "lstSearchPaths",
           638);
}

void TInpOptionsForm::BuildCommonPage() {
  auto* lay = new QVBoxLayout(tsCommon);
  auto* ide = new QGridLayout;
  lblDelphi = new QLabel(U("Файлы на Паскале открывать в"));
  cbDelphi = new QComboBox;
  cbDelphi->setObjectName("cbDelphi");
  lblC = new QLabel(U("Файлы на Си открывать в"));
  cbC = new QComboBox;
  cbC->setObjectName("cbC");
  ide->addWidget(lblDelphi, 0, 0);
  ide->addWidget(cbDelphi, 0, 1);
  ide->addWidget(lblC, 1, 0);
  ide->addWidget(cbC, 1, 1);
  lay->addLayout(ide);
  chkMultiLine = new QCheckBox(U("Многострочные закладки в конструкторе"));
  // Hidden, but still filled from the options and read by btnAcceptClick for the model windows.
  chkMultiLine->setVisible(false);
  lay->addWidget(chkMultiLine);
  gbErrors = new QGroupBox(U("Ошибки"));
  auto* err = new QVBoxLayout(gbErrors);
  chkZeroMass = new QCheckBox(U("Нулевая масса тела является ошибкой ввода"));
  chkZeroInertia = new QCheckBox(U("Нулевой момент инерции тела является ошибкой ввода"));
  err->addWidget(chkZeroMass);
  err->addWidget(chkZeroInertia);
  lay->addWidget(gbErrors);
  rgLanguage = new QGroupBox(U("Язык синтеза уравнений по умолчанию"));
  auto* lang = new QGridLayout(rgLanguage);
  // Radio buttons with the same parent exclude each other, so no group object is needed. They have
  // no handler, as btnAcceptClick reads the choice.
  rbPascal = new QRadioButton("Pascal");
  rbCpp = new QRadioButton("C++");
  lang->addWidget(rbPascal, 0, 0);
  lang->addWidget(rbCpp, 0, 1);
  lay->addWidget(rgLanguage);
  chkOpenLast = new QCheckBox(U("Открывать последний объект"));
  lay->addWidget(chkOpenLast);
  lay->addStretch();

  // These handlers also run when FormCreate sets the boxes, and then only write back the value
  // just read from Options.
  connect(chkZeroMass, &QCheckBox::toggled, this, [this](bool v) { Options.ZeroMassIsError = v; });
  connect(chkZeroInertia, &QCheckBox::toggled, this,
          [this](bool v) { Options.ZeroInertiaMomentIsError = v; });
  connect(chkMultiLine, &QCheckBox::toggled, this,
          [this](bool v) { Options.MultiLineConstructor = v; });
  connect(chkOpenLast, &QCheckBox::toggled, this, [this](bool v) { Options.OpenLastObject = v; });
}

void TInpOptionsForm::BuildAnimationPage() {
  auto* grid = new QGridLayout(tsAnimation);
  seCameraMove = new QSpinBox;
  // setValue limits a stored number to this range, so 50 would be shown as 30, and FormClose
  // stores what the box shows.
  seCameraMove->setRange(1, 30);
  grid->addWidget(new QLabel(U("Смещение камеры \n(% от размера окна)")), 0, 0);
  grid->addWidget(seCameraMove, 0, 1);
  chkAxesVisible = new QCheckBox(U("Глобальные оси координат\nвидны всегда"));
  chkAutoGrid = new QCheckBox(U("Автоматическое изменение\nшага сетки"));
  grid->addWidget(chkAxesVisible, 1, 0, 1, 2);
  grid->addWidget(chkAutoGrid, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);
}

void TInpOptionsForm::FormCreate() {
  PageControl1->setCurrentIndex(0);
  PageControl2->setCurrentIndex(0);
  // Editing a copy leaves InputOptions untouched until the dialog is accepted. Without
  // InputOptions the dialog starts from the defaults of TInputOptions.
  Options.Assign(InputOptions ? *InputOptions : TInputOptions());

  feDCC32Path->SetPath(Options.DCCPath);
  feDCUPath->SetPath(Options.DCUPath);
  feClPath->SetPath(Options.VisualCLPath);
  feCLibPath->SetPath(Options.VisualCLibPath);
  feClhPath->SetPath(Options.VisualCHPath);
  feMFCLibPath->SetPath(Options.VisualMFCLibPath);
  feMFCHPath->SetPath(Options.VisualMFCHPath);
  feBCC32Path->SetPath(Options.BCCPath);
  // Needs Options filled, because the folders searched are taken from there.
  ShowFoundCompilers();
  // The hidden edits are never checked on Enter or focus loss.
  feMFCLibPath->CheckOnEdit = feMFCHPath->CheckOnEdit = feBCC32Path->CheckOnEdit = false;
  lstSubsPathes->clear();
  for (const std::string& f : LibraryFolders) lstSubsPathes->addItem(Q(f));
  lstSearchPaths->clear();
  for (const std::string& f : SearchFolders) lstSearchPaths->addItem(Q(f));

  chkZeroMass->setChecked(Options.ZeroMassIsError);
  chkZeroInertia->setChecked(Options.ZeroInertiaMomentIsError);
  chkMultiLine->setChecked(Options.MultiLineConstructor);
  chkOpenLast->setChecked(Options.OpenLastObject);
  (Options.DefaultLanguage == 1 ? rbCpp : rbPascal)->setChecked(true);
  seCameraMove->setValue(ViewSettings.CameraMovePercent);
  chkAxesVisible->setChecked(ViewSettings.AxesAlwaysVisible);
  chkAutoGrid->setChecked(ViewSettings.AutoGridStep);

  // The IDE lists: item 0 (text 874) stands for not opening the sources in
  // an IDE; then every installed version.
  const QString none = Q(LoadString(874));
  cbDelphi->blockSignals(true);
  cbDelphi->clear();
  cbDelphi->addItem(none);
  for (const std::string& v : GetDelphiVersions()) cbDelphi->addItem(Q("Delphi " + v));
  if (IsDelphiInstalled()) {
    lblDelphi->setEnabled(true);
    cbDelphi->setEnabled(true);
    // findText gives -1 for a missing entry and item 0 is the "no IDE" line, so only an index
    // above 0 is a real version. Otherwise item 0 is shown and its text replaces the stored
    // version.
    const int i = DelphiVersionInstalled(Options.OpenPASinDelphiVersion)
                      ? cbDelphi->findText(Q("Delphi " + Options.OpenPASinDelphiVersion))
                      : -1;
    cbDelphi->setCurrentIndex(i > 0 ? i : 0);
    if (i <= 0) Options.OpenPASinDelphiVersion = LoadString(874);
  } else {
    lblDelphi->setEnabled(false);
    cbDelphi->setEnabled(false);
    cbDelphi->setCurrentIndex(0);
  }
  cbDelphi->blockSignals(false);

  cbC->blockSignals(true);
  cbC->clear();
  cbC->addItem(none);
  // The C++ Builder entries must stay ahead of the Visual C ones, because cbCChange tells the two
  // kinds apart by the index alone.
  for (const std::string& v : GetCBuilderVersions()) cbC->addItem(Q("C++ Builder " + v));
  for (const std::string& v : GetVisualCVersions()) cbC->addItem(Q("Visual C " + v));
  const bool builder = CBuilderInstalled(), visual = VisualCInstalled();
  cbC->setCurrentIndex(0);
  if (builder || visual) {
    // A stored kind that is not installed gives way to the other one. The two lines cannot undo
    // each other: kind 0 becomes 1 only without C++ Builder, and then Visual C is there, since one
    // of the two must be installed to get here.
    if (Options.OpenCinCKind == 0 && !builder) Options.OpenCinCKind = 1;
    if (Options.OpenCinCKind == 1 && !visual) Options.OpenCinCKind = 0;
    // Kind 0 is C++ Builder, and any other number is treated as Visual C. The prefix used for the
    // lookup below must match the one the items were added with.
    const bool kindBuilder = Options.OpenCinCKind == 0;
    const bool installed = kindBuilder ? builder : visual;
    lblC->setEnabled(installed);
    cbC->setEnabled(installed);
    if (installed) {
      const bool versionThere = kindBuilder ? CBuilderVersionInstalled(Options.OpenCinCVersion)
                                            : VisualCVersionInstalled(Options.OpenCinCVersion);
      const int i = versionThere ? cbC->findText(Q((kindBuilder ? "C++ Builder " : "Visual C ") +
                                                   Options.OpenCinCVersion))
                                 : -1;
      cbC->setCurrentIndex(i > 0 ? i : 0);
      if (i <= 0) Options.OpenCinCVersion = LoadString(874);
    }
  } else {
    lblC->setEnabled(true);
    cbC->setEnabled(true);
  }
  cbC->blockSignals(false);
  // activated is sent when the user picks an item, not when the code sets the index, so filling
  // the list does not change Options through the handler. UniqueConnection keeps a repeated
  // FormCreate from connecting the handler twice.
  connect(cbDelphi, &QComboBox::activated, this, &TInpOptionsForm::cbDelphiChange,
          Qt::UniqueConnection);
  connect(cbC, &QComboBox::activated, this, &TInpOptionsForm::cbCChange, Qt::UniqueConnection);
}

void TInpOptionsForm::ShowFoundCompilers() {
  // A compiler edit left empty builds with the compiler found on PATH (or
  // in the folders of the options): the edit shows which, greyed.
  const std::vector<std::string> Folders = OptionCompilerFolders(Options);
  // The C++ edit shows the g++ found. A clang++ gets into it only through its own search button.
  const std::pair<TPathEdit*, TCompilerKind> Edits[] = {{feDCC32Path, TCompilerKind::Pascal},
                                                        {feClPath, TCompilerKind::Gnu}};
  for (const auto& [Edit, Kind] : Edits) {
    const std::string Found = LocateCompiler(Kind, Folders);
    // Only the placeholder changes. The text of the edit stays empty, so a compiler found this way
    // is not stored as a chosen path. If none is found, text 30021 with the program name is shown
    // instead.
    Edit->setPlaceholderText(
        Found.empty() ? Q(FormatText(LoadString(30021), {CompilerProgramName(Kind)})) : Q(Found));
  }
}

void TInpOptionsForm::cbDelphiChange(int Index) {
  if (Index <= 0) {
    // Only the flag is cleared here, and the version stored before stays in Options.
    Options.OpenPASinDelphi = false;
    return;
  }
  Options.OpenPASinDelphi = true;
  // Cuts off the prefix "Delphi ", which has 7 characters, so "Delphi 7" gives "7". FormCreate
  // puts the same prefix back when it looks up the stored version.
  Options.OpenPASinDelphiVersion = cbDelphi->itemText(Index).mid(7).toStdString();
}

void TInpOptionsForm::cbCChange(int Index) {
  if (Index <= 0) {
    Options.OpenCinC = false;
    return;
  }
  Options.OpenCinC = true;
  const QString text = cbC->itemText(Index);
  // Index 0 is the "no IDE" line, so the C++ Builder versions have the indexes 1 to
  // CppBuilderVersionCount. With two of them, 1 and 2 are C++ Builder and 3 is the first Visual C.
  if (Index <= CppBuilderVersionCount) {
    Options.OpenCinCKind = 0;
    Options.OpenCinCVersion = text.mid(12).toStdString();  // after "C++ Builder "
  } else {
    Options.OpenCinCKind = 1;
    Options.OpenCinCVersion = text.mid(9).toStdString();  // after "Visual C "
  }
}

bool TInpOptionsForm::FillNetworkComputers(QComboBox* ComboBox) {
  // The computers are asked for once while the dialog is open, and both combo boxes share the
  // answer. A separate flag is used because an empty list is also a valid answer and must not
  // start the query again.
  if (!FNetFilled) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FNetComputers = NetworkComputerList();
    QApplication::restoreOverrideCursor();
    FNetFilled = true;
  }
  ComboBox->clear();
  ComboBox->setVisible(true);
  for (const std::string& c : FNetComputers) ComboBox->addItem(Q(c));
  // On a combo box that cannot be edited this selects the item with exactly this text, and leaves
  // the selection alone if there is none.
  ComboBox->setCurrentText(Q(LoadString(729)));
  return false;
}

// Unticking only hides the combo box. The computers already read stay in FNetComputers for the
// next tick.
void TInpOptionsForm::NetToggled(QCheckBox* Net, QComboBox* Computers) {
  if (Net->isChecked())
    FillNetworkComputers(Computers);
  else
    Computers->setVisible(false);
}

void TInpOptionsForm::SearchCompiler(TCompilerKind Kind, QCheckBox* Net, QComboBox* Computers) {
  // Another computer than this one cannot be chosen here (the list holds
  // this computer alone), so the search always runs locally.
  (void)Net;
  (void)Computers;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The leading :: picks the free function, since the method of the same name hides it here. The
  // folders come from the working copy, so paths changed in this dialog count before they are
  // saved.
  const TCompilerSearch found = ::SearchCompiler(Kind, OptionCompilerFolders(Options));
  QApplication::restoreOverrideCursor();
  ApplyCompilerSearch(Kind, found, Options);
  // A field left empty by the search does not touch its edit, so a partial result cannot wipe out
  // a path entered before. g++ and clang++ share the three C++ edits, and the later search
  // replaces what the earlier one found.
  if (Kind == TCompilerKind::Pascal) {
    if (!found.Compiler.empty()) feDCC32Path->SetPath(found.Compiler);
    if (!found.LibraryPath.empty()) feDCUPath->SetPath(found.LibraryPath);
  } else {
    if (!found.Compiler.empty()) feClPath->SetPath(found.Compiler);
    if (!found.LibraryPath.empty()) feCLibPath->SetPath(found.LibraryPath);
    if (!found.HeaderPath.empty()) feClhPath->SetPath(found.HeaderPath);
  }
  // Shown for a partial result too, after the parts that were found have been taken over.
  if (!found.Complete) ShowMessageBox(CompilerNotFoundText(Kind), mtInformation, {mbOK});
}

void TInpOptionsForm::btnDelphiCompilerClick() {
  SearchCompiler(TCompilerKind::Pascal, chkDelphiNet, cbDlephiResources);
}

void TInpOptionsForm::btvVisualCCompilerClick() {
  SearchCompiler(TCompilerKind::Gnu, chkCNet, cbCResources);
}

void TInpOptionsForm::btvBilderCompilerClick() {
  SearchCompiler(TCompilerKind::Clang, chkCNet, cbCResources);
}

// Keeps the order shown in the list, as well as duplicates.
std::vector<std::string> TInpOptionsForm::ListEntries(const QListWidget* List) {
  std::vector<std::string> out;
  for (int i = 0; i < List->count(); ++i) out.push_back(List->item(i)->text().toStdString());
  return out;
}

// Changes the list on the page only. The folder gets into LibraryFolders when the dialog is
// accepted, and is lost on Cancel.
void TInpOptionsForm::AddLibraryFolder(const std::string& Folder) {
  lstSubsPathes->addItem(Q(Folder));
}

void TInpOptionsForm::AddPath(QListWidget* List, int32_t Caption) {
  std::string folder;
  // The list stays as it is when the folder dialog returns false.
  if (ChooseFolderDialog(LoadString(Caption), folder)) List->addItem(Q(folder));
}

void TInpOptionsForm::DeletePaths(QListWidget* List) {
  if (ShowMessageBox(LoadString(639), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a separate
  // list of pointers, so the loop is not disturbed by the rows that disappear.
  for (QListWidgetItem* item : List->selectedItems()) delete item;
}

// Returning true consumes the key, so the list does not handle Insert or Delete itself. Other keys
// and events go on to QDialog.
bool TInpOptionsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == lstSubsPathes || watched == lstSearchPaths)) {
    auto* list = static_cast<QListWidget*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Insert) {
      AddPath(list, list == lstSubsPathes ? 316 : 638);
      return true;
    }
    if (key == Qt::Key_Delete) {
      DeletePaths(list);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TInpOptionsForm::btnAcceptClick() {
  // The Pascal paths are checked once more; a refused text keeps the value.
  if (feDCC32Path->Validate(feDCC32Path->text().toStdString()))
    Options.DCCPath = feDCC32Path->Accepted();
  if (feDCUPath->Validate(feDCUPath->text().toStdString())) Options.DCUPath = feDCUPath->Accepted();
  // 1 stands for C++ and 0 for Pascal. FormCreate shows any number other than 1 as Pascal, so such
  // a value becomes 0 here.
  Options.DefaultLanguage = rbCpp->isChecked() ? 1 : 0;
  // Folders added or removed on the pages take effect at this point and not earlier, which is what
  // lets Cancel discard them.
  LibraryFolders = ListEntries(lstSubsPathes);
  SearchFolders = ListEntries(lstSearchPaths);
  if (InputOptions) {
    InputOptions->Assign(Options);
    InputOptions->SaveToRegistry();
  } else {
    // Without a global options object the working copy is saved directly, so the settings still
    // reach the registry.
    Options.SaveToRegistry();
  }
  SetModelWindowsMultiLine(chkMultiLine->isChecked());
  // Ends in done and so in FormClose, which is why the view settings are not stored here.
  accept();
}

void TInpOptionsForm::btnCancelClick() { reject(); }

void TInpOptionsForm::FormClose() {
  // A second call must do nothing, because the network list is already dropped and the global
  // pointer may belong to a newer dialog.
  if (FClosed) return;
  FClosed = true;
  // Runs for Cancel as well, as done does not pass the result on to FormClose.
  ViewSettings.CameraMovePercent = static_cast<int32_t>(std::lround(seCameraMove->value()));
  ViewSettings.AxesAlwaysVisible = chkAxesVisible->isChecked();
  ViewSettings.AutoGridStep = chkAutoGrid->isChecked();
  // Released here rather than in the destructor alone, so a closed form that still exists no
  // longer counts as open.
  if (InpOptionsForm == this) InpOptionsForm = nullptr;
  FNetComputers.clear();
  FNetFilled = false;
}

// accept, reject and the window's close button all end in this virtual method, which makes it the
// one place to run FormClose. It runs before QDialog hides the window and ends exec.
void TInpOptionsForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void ExecuteInpOptionsForm(QWidget* Parent) {
  // A request made while the dialog is open brings that one to the front. A second form would take
  // over the global pointer and edit its own copy of the options.
  if (InpOptionsForm) {
    InpOptionsForm->raise();
    InpOptionsForm->activateWindow();
    return;
  }
  // exec returns only after the dialog is closed, so the form can be owned by this function.
  // Deleting it also removes it from Parent's children, so Parent will not delete it again.
  std::unique_ptr<TInpOptionsForm> form(new TInpOptionsForm(Parent));
  form->setWindowModality(Qt::ApplicationModal);
  form->exec();
}
