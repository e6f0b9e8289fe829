/*
 * Builds the band window of the model editor (menu, command buttons, component palettes) and
 * carries out its commands. An open model stands in OpenModels and its window at the same index in
 * ModelWindows, so the two lists have to grow and shrink together, while FCurrentModel picks the
 * model that the commands act on. The constructor makes the widgets and hooks and ends in
 * FormCreate, which either runs a batch or prepares the interactive start; the first show event
 * then opens the start model. Commands that save, check, build or simulate first bring typed text
 * into the model through CommitModelEdits. A palette click leaves an insertion pending in
 * DragObject or in the model window, and ResetPaletteButtons puts buttons, cursor and view back
 * when it ends.
 */
#include "input/shell/ui/vxMnFrm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <filesystem>

#include <fstream>

#include "apps/common/LanguageCheck.h"
#include "apps/common/ui/About.h"
#include "apps/common/ui/Edit.h"
#include "apps/common/ui/WindowListForm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Vectors.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/SynthesizeModified.h"
#include "input/codegen/ui/CompilForm.h"
#include "input/forms/ui/CoordTransf.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/ExprEdit.h"
#include "input/forms/ui/FrcWizrd.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ModelNames.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/SynthesisQueries.h"
#include "input/model_ext/ui/InpOptionsForm.h"
#include "input/shell/ui/GrCnvFrm_v2.h"
#include "input/shell/ui/HTMLFrm.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/editview/DragObjects.h"
#include "input/shell/ui/editview/IAnWin.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/editview/ModelView.h"
#include "model/BipolarForces.h"
#include "model/Contacts.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/PointForceLaws.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Desktop.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/ui/ToolBarRows.h"

// Root key for the recent models and for the InpRun mark, which FormCreate sets to 1 and the
// destructor sets back to 0.
const char* const InputProductKey = "\\Software\\Tarnex Software\\VX\\3.0";
// Set first thing in the constructor; the destructor clears it only if it still points to the
// window being destroyed.
TMainForm* MainForm = nullptr;

namespace {

// The message that OpenFolder hands to the desktop opener, with the folder's name filled in.
constexpr int32_t TextNothingOpensFolder = 91642;

// Splits at commas and trims each part. Empty parts are kept, because the position of a name is
// the number of a palette button: "a, b,,c" gives four names, the third one empty. An empty text
// gives no names at all.
std::vector<std::string> SplitNames(const std::string& Text) {
  std::vector<std::string> R;
  if (Text.empty()) return R;
  size_t P = 0;
  // The comparison includes the size itself so that a trailing comma yields a last empty name: for
  // "a," P becomes 2, equal to the size, and substr(2, 0) is still valid.
  while (P <= Text.size()) {
    size_t E = Text.find(',', P);
    if (E == std::string::npos) E = Text.size();
    R.push_back(TrimText(Text.substr(P, E - P)));
    P = E + 1;
  }
  return R;
}

// Dir is the parent folder, so the folder of a model changes with its name. Code that needs the
// old folder must take it before a rename, as SaveAs does.
std::string ModelFolder(const TVXObject* M) {
  return (std::filesystem::path(M->Dir) / M->GetName()).string();
}

// Every external sub-model at any level below M.
void CollectExternal(const TVXSimpleObject* M, std::vector<const TVXSimpleObject*>& Out) {
  for (const auto& [Sub, Kind] : M->SubsystemObjects()) {
    // An external sub-model is listed and then searched as well, so external models nested in it,
    // or in an included one, are found too.
    if (Kind == SubsystemKind::External) Out.push_back(Sub);
    CollectExternal(Sub, Out);
  }
}

// Tests the sub-models only: the folder of M itself does not count as included.
bool IncludesFolder(const TVXSimpleObject* M, const std::string& Folder) {
  std::vector<const TVXSimpleObject*> Ext;
  CollectExternal(M, Ext);
  return std::any_of(Ext.begin(), Ext.end(),
                     [&](const TVXSimpleObject* S) { return SamePath(S->GetPath(), Folder); });
}

}  // namespace

// Moves W by the least amount that brings its frame into the free area of its screen. With an area
// from 0 to 999 and a frame 300 wide, x may be at most 999 + 1 - 300 = 700, so a window at 850
// goes to 700. For a frame 1200 wide the limit would be -200; the inner max raises it to 0,
// because std::clamp needs an upper bound not below the lower one, and the window's left top
// corner stays visible.
void KeepOnScreen(QWidget* W) {
  const QScreen* S = W->screen();
  if (S == nullptr) return;
  // The frame is used rather than the inner geometry so that the title bar stays within reach too.
  const QRect A = S->availableGeometry(), F = W->frameGeometry();
  // Centred on the band, a window may stand above the screen's top.
  const int X = std::clamp(F.x(), A.x(), std::max(A.x(), A.right() + 1 - F.width()));
  const int Y = std::clamp(F.y(), A.y(), std::max(A.y(), A.bottom() + 1 - F.height()));
  if (X != F.x() || Y != F.y()) W->move(X, Y);
}

bool ModelIncludesFolder(const TVXSimpleObject* M, const std::string& Folder) {
  return IncludesFolder(M, Folder);
}

// The order matters: FormCreate at the end switches menu entries, measures both tool bars and may
// run a whole batch, so the widgets and hooks must exist by then. After it returns, Terminated
// tells whether the start was cut short.
TMainForm::TMainForm(const std::vector<std::string>& Args, QWidget* Parent) : QMainWindow(Parent) {
  MainForm = this;
  setObjectName("VXMAIN");
  // The program's caption before any model is current.
  setWindowTitle(QString::fromUtf8("VX - описание моделей"));
  // The menu and the command buttons.
  miFile = menuBar()->addMenu(QString::fromUtf8("Файл"));
  miNew = miFile->addAction(QString::fromUtf8("Новый объект ССТ"), this, [this] { NewModel(); });
  miNew->setShortcut(QKeySequence("Ctrl+N"));
  miOpen = miFile->addAction(QString::fromUtf8("Открыть объект ССТ..."), this,
                             [this] { OpenModelClick(); });
  miOpen->setShortcut(QKeySequence("Ctrl+O"));
  // Stays empty here; RebuildRecentMenu fills it from the list of recent models.
  miReopen = miFile->addMenu(QString::fromUtf8("Открыть заново"));
  miSave = miFile->addAction(QString::fromUtf8("Сохранить"), this, [this] { SaveClick(); });
  miSave->setShortcut(QKeySequence("Ctrl+S"));
  miSaveAs = miFile->addAction(QString::fromUtf8("Сохранить как..."), this, [this] { SaveAs(); });
  miCloseModel = miFile->addAction(QString::fromUtf8("Закрыть объект"), this, [this] {
    // Goes through the window's own close rather than CloseModel, so that the window's close
    // handling runs.
    if (FCurrentModel != nullptr)
      if (TVXWizardForm* W = WindowOf(FCurrentModel)) W->close();
  });
  // A model closes with its window.
  miCloseModel->setVisible(false);
  miFile->addSeparator();
  // These three have no handler; FormCreate disables them.
  miFENew = miFile->addAction(QString::fromStdString(LoadString(90643)));
  miFEOpen = miFile->addAction(QString::fromStdString(LoadString(90644)));
  miFEImport = miFile->addAction(QString::fromStdString(LoadString(90645)));
  // The objects of the other kind of model are not offered.
  miFile->addAction(QString::fromUtf8("Новый объект ЭС"))->setEnabled(false);
  miFile->addAction(QString::fromUtf8("Открыть объект ЭС"))->setEnabled(false);
  miFile->addSeparator();
  miExit = miFile->addAction(QString::fromStdString(LoadString(90646)), this, [this] { close(); });
  miExit->setShortcut(QKeySequence("Alt+X"));
  miTools = menuBar()->addMenu(QString::fromUtf8("Сервис"));
  miCheckData =
      miTools->addAction(QString::fromUtf8("Проверить данные"), this, [this] { btnVerifyClick(); });
  miCheckData->setShortcut(QKeySequence(Qt::Key_F7));
  miSynthesis = miTools->addAction(QString::fromUtf8("Синтезировать уравнения..."), this,
                                   [this] { btnEquationsClick(); });
  miSynthesis->setShortcut(QKeySequence(Qt::Key_F8));
  miCompile = miTools->addAction(QString::fromUtf8("Компилировать уравнения"), this,
                                 [this] { btnCompileClick(); });
  miCompile->setShortcut(QKeySequence("Ctrl+F9"));
  miModeling = miTools->addAction(QString::fromUtf8("Моделирование..."), this,
                                  [this] { btnSimulationClick(); });
  miModeling->setShortcut(QKeySequence(Qt::Key_F9));
  ProgramDir = ProgramFolder();
  miEditor = miTools->addAction(QString::fromUtf8("Редактор..."), this, [this] { ShowEditor(); });
  miEditor->setShortcut(QKeySequence("Ctrl+E"));
  miControlFile = miTools->addAction(QString::fromUtf8("Файл управления/Проект..."), this,
                                     [this] { miControlFileClick(); });
  miControlFile->setShortcut(QKeySequence("Alt+C"));
  N7 = miTools->addAction(QString::fromUtf8("Графический конвертер..."), this,
                          [] { ShowGraphConverter(); });
  // A replaceable function, like StartProgram below; miControlFileClick calls whatever is stored
  // here.
  OpenFolder = [](const std::string& Folder) {
    return OpenOnDesktop(Folder, FormatText(LoadString(TextNothingOpensFolder), {Folder}));
  };
  miCoordTransf = miTools->addAction(QString::fromUtf8("Преобразование координат"), this,
                                     [this] { miCoordTransfClick(); });
  miCoordTransf->setShortcut(QKeySequence("Alt+T"));
  miElementFile = miTools->addAction(QString::fromUtf8("Файл элементов..."), this,
                                     [this] { miElementFileClick(); });
  miCalculator = miTools->addAction(QString::fromUtf8("Калькулятор выражений..."), this,
                                    [this] { miCalculatorClick(); });
  // The argument picks the pane in ShowModelPane: 0 the inspector, 1 the element list, 2 the
  // identifiers.
  miInspector =
      miTools->addAction(QString::fromUtf8("Инспектор"), this, [this] { ShowModelPane(0); });
  miInspector->setShortcut(QKeySequence(Qt::Key_F12));
  miExplorer = miTools->addAction(QString::fromUtf8("Список элементов..."), this,
                                  [this] { ShowModelPane(1); });
  miExplorer->setShortcut(QKeySequence(Qt::Key_F11));
  miIdentifiers = miTools->addAction(QString::fromUtf8("Идентификаторы..."), this,
                                     [this] { ShowModelPane(2); });
  miIdentifiers->setShortcut(QKeySequence("Alt+I"));
  // The reference books of materials and sections are not part of the program.
  miTools->addAction(QString::fromUtf8("Справочник материалов..."))->setVisible(false);
  miTools->addAction(QString::fromUtf8("Справочник сечений..."))->setVisible(false);
  miOptions = miTools->addAction(QString::fromUtf8("Настройки..."), this, [this] {
    TInpOptionsForm Options(this);
    Options.exec();
  });
  miOptions->setShortcut(QKeySequence(Qt::Key_F10));
  miHelp = menuBar()->addMenu(QString::fromUtf8("Помощь"));
  miLessons = miHelp->addMenu(QString::fromUtf8("Уроки"));
  {
    // The position gives the topic: the first caption is topic 1, and ShowLesson looks up its page
    // by that number. A caption moved in this list would open another lesson's page.
    const char* const Lessons[] = {"Маятник", "Колёсная пара", "Монета на плоскости",
                                   "Колёсный робот", "Кривошипно-шатунный механизм"};
    for (int32_t Topic = 1; Topic <= 5; ++Topic)
      miLessons->addAction(QString::fromUtf8(Lessons[Topic - 1]), this,
                           [this, Topic] { ShowLesson(Topic); });
  }
  miAbout =
      miHelp->addAction(QString::fromUtf8("O программе..."), this, [this] { miAboutClick(); });
  miWindowList = miTools->addAction(QString::fromUtf8("Список окон..."), this,
                                    [this] { miWindowListClick(); });
  miWindowList->setShortcut(QKeySequence("Alt+0"));
  StartProgram = [](const std::string& Program, const std::vector<std::string>& Args) {
    return StartDetached(Program, Args);
  };
  miFrcWizard = miTools->addAction(QString::fromUtf8("Мастер силовых элементов..."), this,
                                   [this] { miFrcWizardClick(); });
  miFrcWizard->setVisible(false);
  CommandPanel = addToolBar("CommandPanel");
  CommandPanel->setMovable(false);
  CommandPanel->addAction(miNew);
  CommandPanel->addAction(miOpen);
  CommandPanel->addAction(miSave);
  CommandPanel->addAction(miSaveAs);
  CommandPanel->addSeparator();
  for (QAction* A : {miCheckData, miSynthesis, miCompile, miModeling}) CommandPanel->addAction(A);
  CommandPanel->addSeparator();
  CommandPanel->addAction(miEditor);
  CommandPanel->addAction(miCalculator);
  // The palettes, right of the command buttons.
  pcComponents = new QTabWidget(this);
  pcComponents->setObjectName("pcComponents");
  {
    // One palette button. The tags are unique within a page, not over the pages.
    struct TButtonText {
      // Counted from one and used by PaletteButtonClick as a table index, so changing a tag
      // changes what the button inserts. The force page starts at 2, and its table is read with
      // Tag - 2.
      int32_t Tag;
      // The widget's object name, by which the button can be found; the user does not see it.
      const char* Name;
      // The caption and the hint: the whole word, never cut to letters.
      const char* Hint;
    };
    // The index of a page is the Page number that PaletteButtonClick compares with palBodies,
    // palJoints, palForces, palContacts and palGraphics, and palResistances hides the last one
    // below. The order here must follow those constants.
    const std::vector<std::pair<const char*, std::vector<TButtonText>>> Pages = {
        {"Тела",
         {{1, "btnBdBall", "Шар"},
          {2, "btnBdCylinder", "Цилиндр"},
          {3, "BtnBdCube", "Куб"},
          {4, "btnTorus", "Тор"},
          {5, "SpeedButton12", "Диск"},
          {6, "SpeedButton13", "Маятник"},
          {7, "btnRing", "Кольцо"}}},
        {"Шарниры",
         {{1, "btnRotJnt", "Вращательный"},
          {2, "btnSphJnt", "Поступательный по X"},
          {3, "SpeedButton2", "Поступательный по Y"},
          {4, "SpeedButton1", "Шесть степеней свободы"},
          {5, "btnRod", "Стержень"},
          {6, "dtnFix2Body", "Соединение тел"}}},
        {"Силы ",
         {{2, "btnBfrcSpring", "Пружина"},
          {3, "btnBfrcNlSpring", "Нелинейная пружина"},
          {4, "btnBFrcLinDamper", "Демпфер"},
          {5, "btnBFrcFrict", "Сухое трение"},
          {6, "btnBfrcNonLinDamper", "Нелинейный демпфер"},
          {7, "btnElastDiss", "Упругодиссипативный элемент"}}},
        {"Контакты", {{1, "btnBallPlane", "Шар-плоскость"}, {2, "btnContSphSPh", "Шар-шар"}}},
        {"Гр.Элем.",
         {{1, "btnAddSphere", "Сфера"},
          {2, "btnAddCylinder", "Цилиндр"},
          {3, "btnAddCube", "Куб"},
          {4, "btnAddPlane", "Плоскость"},
          {5, "btnAddTorus", "Тор"},
          {6, "btnAddDisk", "Диск"},
          {7, "btnAddRing", "Кольцо"},
          {8, "btnZSinCos", "Поверхность z(x, y)"},
          {9, "btnGECarBody", "Кузов"},
          {10, "btnGESpring", "Пружина"},
          {11, "btnGEDamper", "Демпфер"}}},
        {"Сопротивления", {}}};
    for (size_t P = 0; P < Pages.size(); ++P) {
      auto* Page = new QWidget(pcComponents);
      auto* Row = new QHBoxLayout(Page);
      Row->setContentsMargins(2, 2, 2, 2);
      Row->setSpacing(1);
      TPalettePage Palette;
      Palette.Group = new QButtonGroup(Page);
      // An exclusive group cannot be left with no button pressed, so the cancel button stands for
      // "nothing is being inserted": checking it releases whichever element button was down.
      Palette.Group->setExclusive(true);
      Palette.Cancel = new QToolButton(Page);
      Palette.Cancel->setText(QString::fromUtf8("↖"));
      Palette.Cancel->setToolTip(QString::fromUtf8("Отменить вставку"));
      Palette.Cancel->setCheckable(true);
      Palette.Cancel->setChecked(true);
      // Added without an id, the button gets a negative one from Qt and so cannot collide with a
      // tag.
      Palette.Group->addButton(Palette.Cancel);
      Row->addWidget(Palette.Cancel);
      connect(Palette.Cancel, &QToolButton::clicked, this, [this] { PaletteCancelClick(); });
      for (const TButtonText& B : Pages[P].second) {
        auto* Button = new QToolButton(Page);
        Button->setObjectName(B.Name);
        Button->setText(QString::fromUtf8(B.Hint));
        Button->setToolTip(QString::fromUtf8(B.Hint));
        Button->setCheckable(true);
        Palette.Group->addButton(Button, B.Tag);
        Row->addWidget(Button);
        // Buttons is indexed by the tag itself, and unused places hold null. On the force page,
        // whose tags run from 2 to 7, the list has eight places and the first two are null.
        if (Palette.Buttons.size() <= size_t(B.Tag)) Palette.Buttons.resize(size_t(B.Tag) + 1);
        Palette.Buttons[size_t(B.Tag)] = Button;
        // Copies for the lambda, which runs long after the loop has ended.
        const int32_t PageNo = int32_t(P), Tag = B.Tag;
        connect(Button, &QToolButton::clicked, this,
                [this, PageNo, Tag] { PaletteButtonClick(PageNo, Tag); });
      }
      Row->addStretch();
      pcComponents->addTab(Page, QString::fromUtf8(Pages[P].first));
      // Stored after the buttons are in, since the list takes a copy. The copy holds pointers
      // only; the widgets belong to the page.
      PalettePages.push_back(Palette);
    }
    pcComponents->setTabVisible(palResistances, false);
  }
  // Puts the palettes in a second row below the command buttons; FormCreate adds up the heights of
  // both rows.
  addToolBarBreak();
  PalettePanel = addToolBar("PalettePanel");
  PalettePanel->setMovable(false);
  // A widget in a tool bar is shown and hidden through the action that addWidget returns, so
  // UpdateCommands works on PaletteAction and not on the tabs.
  PaletteAction = PalettePanel->addWidget(pcComponents);
  // Through these hooks other parts of the program reach the main window. The lambdas capture
  // this, so the destructor has to empty them.
  InputMainHooks.MainWindow = this;
  InputMainHooks.GetCurrentModel = [this] { return FCurrentModel; };
  InputMainHooks.SetCurrentModel = [this](TVXSimpleObject* M) { SetCurrentModel(M); };
  InputMainHooks.CloseModel = [this](TVXSimpleObject* M, bool Free) { CloseModel(M, Free); };
  InputMainHooks.IsClosing = [this] { return ClosingFlag; };
  InputMainHooks.ResetPaletteButtons = [this] { ResetPaletteButtons(); };
  InputMainHooks.InsertionCancelled = [this] { DragObject.reset(); };
  // Any other command ends an insertion that runs: every item of the menu
  // (by its key and its button too, the recent models among them).
  for (QMenu* M : menuBar()->findChildren<QMenu*>())
    connect(M, &QMenu::triggered, this, [this] { EndInsertion(); });
  KeepToolBarsWhole(*this);
  // Last, as it needs everything built above. A batch runs to its end inside this call.
  FormCreate(Args);
}

// Undoes what other objects still hold of this window: hooks, signal connections and the global
// pointer. Child widgets are destroyed later, by the base class, when the members of this class
// are already gone.
TMainForm::~TMainForm() {
  DragObject.reset();
  // FormDestroy.
  for (TInpGraphicObject* G : ForceLawPictures) delete G;
  // FormClose may have emptied the list before; then the loop above has nothing to delete and no
  // picture is deleted twice.
  ForceLawPictures.clear();
  // A batch run or a start that was cut short leaves the registry alone. A cut-short start returns
  // before the recent models are loaded, so saving then would store a list that was never read.
  if (BatchMode == 0 && !Terminated) {
    TRegistryStore& R = TRegistryStore::Default();
    MRUManager.Save(InputProductKey);
    R.WriteInteger(InputProductKey, "InpRun", 0);
  }
  // The values are positional and must follow the order of the members in TInputMainHooks.
  // MainWindow is kept if another window has taken it over, the six callbacks installed by the
  // constructor are emptied, and the last three, which this class does not set, are carried over.
  InputMainHooks =
      TInputMainHooks{InputMainHooks.MainWindow == this ? nullptr : InputMainHooks.MainWindow,
                      {},
                      {},
                      {},
                      {},
                      {},
                      {},
                      InputMainHooks.RegisterWindow,
                      InputMainHooks.UnregisterWindow,
                      InputMainHooks.WindowCaptionChanged};
  // This hook and the next one capture this as well and would otherwise be called on a destroyed
  // window.
  OpenSourceAtLineHook = nullptr;
  CheckCompilerQuery = nullptr;
  // The editor is a child and is destroyed after this body. Its destroyed signal would then run
  // the lambda of ShowEditor on members that no longer exist.
  if (Editor != nullptr) disconnect(Editor, nullptr, this, nullptr);
  // The window list has the same problem: its OnDestroyed callback writes to members of this
  // window.
  if (WindowListForm != nullptr) {
    WindowListForm->OnDestroyed = nullptr;
    WindowListHooks = {};
  }
  if (MainForm == this) MainForm = nullptr;
}

// Runs the numbered start-up steps. Three of them can end it early with Terminated set: the
// language question, a batch in modes 2 to 4, and missing decimal settings. Code added further
// down does not run in those cases.
void TMainForm::FormCreate(const std::vector<std::string>& Args) {
  // 1.
  miFENew->setEnabled(false);
  miFEOpen->setEnabled(false);
  miFEImport->setEnabled(false);
  ProgramKind = 1;
  InstallExpressionEditor();
  // The identifier pane picks identifiers of sub-models from a pop-up tree.
  InstallElementPicker();
  // The first compiler error of a build opens at its line.
  OpenSourceAtLineHook = [this](const std::filesystem::path& File, int32_t Line) {
    TEdit_Main* E = ShowEditor();
    E->OpenFile(File.string());
    if (E->FindPageByName(File.string()) >= 0) E->GoToLine(Line - 1);
  };
  // The question before a build without its compiler; the options may name it.
  CheckCompilerQuery = [this](int32_t Language) {
    // Each round looks for the compiler anew, so a path just set in the options counts at once.
    // The loop ends with true when a compiler is found and with false on any answer but Yes;
    // closing the options without a valid compiler brings the question again.
    for (;;) {
      if (!FindBuildCompiler(Language).empty()) return true;
      if (LoggedMessageDlg(FormatText(LoadString(634), {BuildCompilerName(Language)}),
                           mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
        return false;
      TInpOptionsForm Options(this);
      Options.exec();
    }
  };
  // 2.
  DefaultBodyNames = SplitNames(LoadString(30010));
  // Both lists are read by button tag counted from one, so the texts must keep the order of the
  // palette buttons.
  DefaultForceNames = SplitNames(LoadString(30011));
  // 3.
  Cmd = ParseInputCommandLine(Args);
  // This may still be empty; step 10 then puts the most recent model here if the options ask for
  // it.
  StartModelPath = Cmd.ModelPath;
  BatchLogName = Cmd.LogFile;
  ShowProgress = Cmd.ShowProgress;
  SynthesizeAll = Cmd.SynthesizeAll;
  BatchMode = Cmd.BatchMode;
  // 4.
  // The program's name is in its captions already: an application display
  // name would be appended by the platform to every window title.
  QApplication::setApplicationDisplayName(QString());
  ClosingFlag = false;
  // 5.
  TRegistryStore::Default().CreateKey(InputProductKey);
  // Marks the program as running; the destructor of an interactive run writes 0.
  TRegistryStore::Default().WriteInteger(InputProductKey, "InpRun", 1);
  // 6.
  if (AskLanguageInstallation(BatchMode != 0)) {
    // Besides ending the start, this keeps the destructor from writing the recent models.
    Terminated = true;
    return;
  }
  // 7.
  if (BatchMode >= 2 && BatchMode <= 4) {
    // Modes 2 to 4 do all their work here, before any set-up of the visible window. Other modes go
    // on with the interactive start, although FormClose lets modes 1 to 5 close without questions.
    RunBatch();
    Terminated = true;
    return;
  }
  // Model windows show their model in the editing view.
  if (!TWizardForm::ViewClass) TWizardForm::ViewClass = CreateEditingView;
  // 8.
  if (!EnsureDecimalSettings()) {
    Terminated = true;
    ExitCode = 1;
    return;
  }
  // 9.
  SetCurrentModel(nullptr);
  // Without the subkey there is no stored list to read.
  if (TRegistryStore::Default().KeyExists(std::string(InputProductKey) + "\\MRInputProjects"))
    MRUManager.Load(InputProductKey);
  // 10.
  if (InputOptions != nullptr && InputOptions->OpenLastObject && !MRUManager.Items().empty() &&
      StartModelPath.empty()) {
    // A model named on the command line has precedence, so this point is reached only without one.
    // The entry leaves the list because open models are not listed; AddRecentOnClose puts it back.
    // A model whose folder has vanished therefore drops out of the list.
    StartModelPath = MRUManager.Items().front();
    MRUManager.Remove(StartModelPath);
    // Makes OpenModel silent about a missing file, since the user did not ask for this model.
    ReopenedAtStart = true;
  }
  RebuildRecentMenu();
  // 12. A band window: its height stays as created, with room for the
  // palettes that a current model shows.
  PaletteAction->setVisible(true);
  // Polishing applies the style and its fonts. Size hints taken before that could differ from the
  // size finally drawn, and the height below is fixed from them.
  ensurePolished();
  menuBar()->ensurePolished();
  CommandPanel->ensurePolished();
  layout()->activate();
  PalettePanel->ensurePolished();
  // Menu, command row, palette row and 4 pixels to spare: hints of 22, 36 and 60 give 122. The
  // palettes must be visible while this is measured.
  FFixedHeight = menuBar()->sizeHint().height() + CommandPanel->sizeHint().height() +
                 PalettePanel->sizeHint().height() + 4;
  setFixedHeight(FFixedHeight);
  // Wide enough for every command button: none hides behind the overflow.
  resize(std::max(900, CommandPanel->sizeHint().width() + 24), FFixedHeight);
  // Comes after the measuring: with no current model it hides the palettes, while the fixed height
  // keeps their room.
  UpdateCommands();
  // 13.
  const char* Pictures[] = {"wSpr.vxi", "wDamp.vxi", "wSprDamp.vxi", "wSprFr.vxi"};
  for (const char* P : Pictures) {
    const std::filesystem::path F =
        std::filesystem::path(InstallRoot) / "Components" / "Images" / P;
    TInpGraphicObject* G = nullptr;
    std::error_code Ec;
    if (std::filesystem::exists(F, Ec)) {
      G = new TInpGraphicObject(nullptr);
      if (!G->LoadFromFile(F)) {
        delete G;
        G = nullptr;
      }
    }
    // A picture that is missing or does not load still takes its place as nullptr, so each index
    // keeps its meaning: index 2 is wSprDamp.vxi in any case. Users of the list must test for
    // null.
    ForceLawPictures.push_back(G);
  }
}

// Runs the command line's batch and keeps its result in ExitCode. The progress form works on the
// local Progress list, so it is deleted before that list goes out of scope; without ShowProgress
// the pointer is null and the delete does nothing.
void TMainForm::RunBatch() {
  TStrings Progress;
  TGenerationProcessForm* Form = nullptr;
  if (ShowProgress) {
    Form = new TGenerationProcessForm(&Progress);
    Form->show();
  }
  ExitCode = RunInputBatch(Cmd, Progress);
  delete Form;
}

void TMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!FActivated) {
    // Set before the call, because opening a model lets events run and a second show event could
    // arrive meanwhile.
    FActivated = true;
    FirstActivation();
  }
}

void TMainForm::FirstActivation() {
  if (StartModelPath.empty()) return;
  // Taken out of the member before the opening starts, so that the start model is opened once.
  const std::string P = StartModelPath;
  StartModelPath.clear();
  OpenModel(P, "input.dat");
}

namespace {

// Lets the events run until a window manager has framed W (its frame
// margins are known), for at most half a second; at once where no manager
// frames windows (Framed, a window shown before, has no frame either).
void WaitForFrame(QWidget& W, const QWidget& Framed) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") ||
      Framed.frameGeometry() == Framed.geometry())
    return;
  QElapsedTimer Clock;
  Clock.start();
  // Each turn gives the window manager's events up to 20 ms. After half a second the caller goes
  // on with whatever frame is known by then.
  while (Clock.elapsed() < 500) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (W.frameGeometry() != W.geometry()) return;
    // A second sign of the frame, taken from the platform window: either one is enough to stop
    // waiting.
    if (const QWindow* H = W.windowHandle(); H != nullptr && H->frameMargins() != QMargins())
      return;
  }
}

}  // namespace

// Fits a model window between the band and the bottom of the screen. The band is moved up first if
// needed, then the window is shown, and only then is it sized, because its frame is not known
// before.
void TMainForm::PlaceModelWindow(QWidget* W) {
  const QScreen* S = screen();
  if (S == nullptr) {
    W->showMaximized();
    return;
  }
  const QRect A = S->availableGeometry();
  // Too little room below the band for a model window: the band goes to
  // the top of the screen first.
  if (frameGeometry().bottom() + W->minimumHeight() > A.bottom()) {
    move(frameGeometry().x(), A.y());
    // The move has to be carried out before frameGeometry is read again below.
    ProcessMessages();
  }
  // The window fills the screen below the band, its frame included: the
  // band's frame as the window manager drew it, and the window's own frame
  // once the manager has told it (until then the frame looks empty, and
  // the title bar would come to lie over the band's palettes).
  W->show();
  WaitForFrame(*W, *this);
  // If the band stands above the free area, the window starts at the top of that area instead.
  const int Top = std::max(A.y(), frameGeometry().bottom() + 1);
  const QRect F = W->frameGeometry(), G = W->geometry();
  // The widths of the frame on its four sides. setGeometry places the inner area, so they have to
  // be taken off by hand.
  const int L = G.left() - F.left(), T = G.top() - F.top(), R = F.right() - G.right(),
            B = F.bottom() - G.bottom();
  // For a free area of 1920 x 1040 at 0,0, a band ending at 149 and a frame of 4, 30, 4 and 4
  // (left, top, right, bottom), Top is 150 and the inner area starts at 4,180 with a size of 1912
  // x 856. Its last row is 1035, and the lower frame ends at 1039, the last row of the screen. The
  // minimum height wins when less room is left.
  W->setGeometry(A.x() + L, Top + T, A.width() - L - R,
                 std::max(W->minimumHeight(), A.bottom() + 1 - Top - T - B));
}

// Finds the window by the shared index of the two lists, and gives nullptr for a model that is not
// open or has no window yet. Both sizes are tested because OpenModel adds the model some steps
// before its window.
TVXWizardForm* TMainForm::WindowOf(const TVXSimpleObject* Model) const {
  for (size_t i = 0; i < OpenModels.size() && i < ModelWindows.size(); ++i)
    if (OpenModels[i] == Model) return dynamic_cast<TVXWizardForm*>(ModelWindows[i]);
  return nullptr;
}

void TMainForm::ShareCommandKeys(QWidget* W) {
  // A window shortcut of an action fires in every window the action is
  // added to: the keys of the menu work while a model window is active, and
  // windows with keys of their own (the text editor) keep them.
  for (QAction* A : {miNew, miOpen, miSave, miExit, miCheckData, miSynthesis, miCompile, miModeling,
                     miEditor, miControlFile, miCoordTransf, miInspector, miExplorer, miIdentifiers,
                     miOptions, miWindowList})
    W->addAction(A);
}

// Greys out what needs a current model. It runs at the end of the start and on each
// ApplyCurrentModel.
void TMainForm::UpdateCommands() {
  const bool Any = FCurrentModel != nullptr;
  for (QAction* A : {miSave, miSaveAs, miCloseModel, miCheckData, miSynthesis, miCompile,
                     miModeling, miExplorer, miInspector, miControlFile, miElementFile})
    A->setEnabled(Any);
  // The palettes insert into a model of bodies only; the electric page is
  // not offered at all.
  if (PaletteAction != nullptr) PaletteAction->setVisible(Any);
}

// Does nothing when the model is current already. Code that has renamed the current model or has
// just given it a window must call ApplyCurrentModel, which does its work in any case.
void TMainForm::SetCurrentModel(TVXSimpleObject* Model) {
  if (Model == FCurrentModel) return;
  ApplyCurrentModel(Model);
}

// Makes Model current, or none for nullptr: the floating panes of the old window go, those of the
// new one come, and the caption, commands and program-wide names follow.
void TMainForm::ApplyCurrentModel(TVXSimpleObject* Model) {
  if (FCurrentModel != nullptr && FCurrentModel != Model)
    if (TVXWizardForm* W = WindowOf(FCurrentModel)) W->ShowFloatingPanes(false);
  // Set before the window is raised: activating it may lead back into SetCurrentModel, which then
  // finds nothing to change and returns.
  FCurrentModel = Model;
  std::string Caption = "VX - описание моделей";
  if (Model != nullptr) Caption += " - " + Model->GetName();
  setWindowTitle(QString::fromStdString(Caption));
  if (Model != nullptr)
    if (TVXWizardForm* W = WindowOf(Model)) {
      W->ShowFloatingPanes(true);
      // A window on its way to closing is not brought up again, and an active one needs no
      // raising.
      if (!W->isActiveWindow() && !W->Closing) {
        W->show();
        W->raise();
        ProcessMessages();
      }
      W->DockPanes();
    }
  UpdateCommands();
  // Program-wide copies of the current model's folder and name; both are empty when there is no
  // model.
  ModelsFolder = Model ? Model->Dir : std::string();
  CurrentModelName = Model ? Model->GetName() : std::string();
}

void TMainForm::NewModel() {
  auto* M = new TVXSimpleObject(nullptr);
  // A model in this set has no folder of its own on disk yet: SaveClick sends it to the save-as
  // dialog, and AddRecentOnClose does not list it.
  NeverSaved.insert(M);
  const std::string Prefix = LoadString(730);
  // Takes the first free number, comparing without regard to case with the open models only, not
  // with folders on disk. With the prefix P and open models P0 and p1, the new model becomes P2.
  for (int32_t N = 0;; ++N) {
    const std::string Name = Prefix + std::to_string(N);
    const bool Taken = std::any_of(OpenModels.begin(), OpenModels.end(), [&](TVXObject* O) {
      return LowerText(O->GetName()) == LowerText(Name);
    });
    if (!Taken) {
      M->SetName(Name);
      break;
    }
  }
  M->Dir = UserModelsFolder();
  auto* W = new TVXWizardForm(this);
  ShareCommandKeys(W);
  // Both lists grow before the window gets its model, so WindowOf already finds the pair when the
  // calls below lead back here.
  OpenModels.push_back(M);
  ModelWindows.push_back(W);
  W->SetModel(M);
  W->AfterModelOpened();
  W->RebuildTree();
  W->DockPanes();
  PlaceModelWindow(W);
  ProcessMessages();
  // Returns at once if showing the window has made the model current already.
  SetCurrentModel(M);
}

void TMainForm::OpenModelClick() {
  std::string Folder = UserModelsFolder();
  if (dmInputForm != nullptr && dmInputForm->OpenModelDialog(Folder, "input.dat"))
    OpenModel(Folder, "input.dat");
}

// Gives the name of the first open model that uses Folder as an external sub-model, at any depth,
// or an empty string. OpenModel refuses such a folder.
std::string TMainForm::IncludingModel(const std::string& Folder) const {
  for (TVXObject* O : OpenModels)
    if (auto* M = dynamic_cast<TVXSimpleObject*>(O); M != nullptr && IncludesFolder(M, Folder))
      return M->GetName();
  return {};
}

// Opens the model in Folder. Until the model enters OpenModels, each refusal returns false and
// leaves the open models as they were. Past that point the open succeeds.
bool TMainForm::OpenModel(const std::string& Folder, const std::string& FileName) {
  const bool Reopened = ReopenedAtStart;
  // Cleared before any return, so the quiet treatment covers the automatic reopening at the start
  // and no later open.
  ReopenedAtStart = false;
  // 1.
  if (std::string Owner = IncludingModel(Folder); !Owner.empty()) {
    // The folder would otherwise be in memory twice, once inside Owner and once as a model of its
    // own. The opposite case is tested after loading.
    LoggedMessageDlg(FormatText(LoadString(715), {Owner}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // 2.
  std::string Parent, Name;
  // When the last model is reopened at the start, a path refused here is passed over, and the file
  // test below decides.
  if (!SplitModelPath(Folder, Parent, Name) && !Reopened) {
    LoggedMessageDlg(FormatText(LoadString(721), {Name}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // 3.
  const std::filesystem::path File = std::filesystem::path(Folder) / FileName;
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(File, Ec)) {
    if (!Reopened)
      LoggedMessageDlg(FormatText(LoadString(640), {File.string()}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // 4.
  if (LowerText(File.extension().string()) != ".dat") return false;
  // Every return below must restore the cursor, because Qt keeps override cursors on a stack.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto* M = new TVXSimpleObject(nullptr);
  M->Load(Folder);  // a model that does not read opens as far as the reader got
  M->UpdateLists(true);
  M->UpdatePlacement();
  M->UpdateJointTransforms(nullptr);
  M->Refresh();
  // The reverse of step 1: an open model may be a sub-model of the new one. The sub-models of M
  // are known only after loading, so this test cannot come earlier.
  for (TVXObject* O : OpenModels)
    if (IncludesFolder(M, ModelFolder(O))) {
      LoggedMessageDlg(FormatText(LoadString(716), {ModelFolder(O)}), mtError,
                       TMsgDlgButtons{mbOK});
      delete M;
      QApplication::restoreOverrideCursor();
      return false;
    }
  // Until the window is added below, this list is one entry longer than ModelWindows.
  OpenModels.push_back(M);
  // The file dialogs of a newly opened model start in its own folder, not
  // in a folder chosen for the model before.
  DialogFolder.clear();
  // There is no window yet, so this sets only the caption, the commands and the program-wide
  // names.
  SetCurrentModel(M);
  auto* W = new TVXWizardForm(this);
  ShareCommandKeys(W);
  ModelWindows.push_back(W);
  W->SetModel(M);
  M->UpdateJointTransforms(nullptr);
  W->AfterModelOpened();
  W->RebuildTree();
  W->DockPanes();
  PlaceModelWindow(W);
  ProcessMessages();
  // M is current already, so SetCurrentModel would return at once; this call does the part that
  // needs the window, its panes and docking.
  ApplyCurrentModel(M);
  // Open models are not offered as recent ones; closing the model lists it again.
  MRUManager.Remove(Folder);
  RebuildRecentMenu();
  QApplication::restoreOverrideCursor();
  return true;
}

void TMainForm::AddRecentOnClose(const TVXSimpleObject* Model) {
  const std::string F = ModelFolder(Model);
  // A model that was never saved has no folder to reopen, and a folder already listed is not
  // entered twice.
  if (NeverSaved.count(Model) == 0 && !MRUManager.Contains(F)) MRUManager.Add(F);
  RebuildRecentMenu();
}

// Takes a model and its window out of the program. With FreeWindow false the window object is not
// deleted here and remains the caller's matter. The order is fixed: the recent list needs the
// model's name, the window must let go of the model, and only then is the model deleted.
void TMainForm::CloseModel(TVXSimpleObject* Model, bool FreeWindow) {
  if (Model == nullptr) return;
  auto It = std::find(OpenModels.begin(), OpenModels.end(), Model);
  // A model that is not listed, for instance one closed already, is ignored, so a second call does
  // no harm.
  if (It == OpenModels.end()) return;
  const size_t I = size_t(It - OpenModels.begin());
  TVXWizardForm* W =
      I < ModelWindows.size() ? dynamic_cast<TVXWizardForm*>(ModelWindows[I]) : nullptr;
  // RootModel marks the window of a sub-model copy. Such a copy is not a model of its own on disk
  // and is not listed as recent.
  if (W == nullptr || W->RootModel == nullptr) AddRecentOnClose(Model);
  // From here until the model leaves OpenModels as well, the indices of the two lists do not
  // match, so WindowOf must not be relied on in between.
  if (I < ModelWindows.size()) ModelWindows.erase(ModelWindows.begin() + std::ptrdiff_t(I));
  // The window and its view forget the model before it goes: a closing
  // window still paints while the next model's window is brought up.
  if (W != nullptr) {
    W->Model = nullptr;
    W->ViewSelected = nullptr;
    if (auto* V = dynamic_cast<TIAnimationWindow*>(W->View)) V->SetModel(nullptr);
  }
  if (W != nullptr && FreeWindow) {
    W->Closed = true;
    delete W;
  }
  OpenModels.erase(OpenModels.begin() + std::ptrdiff_t(I));
  NeverSaved.erase(Model);
  DialogFolder.clear();
  // Dropped before the model is deleted, so that ApplyCurrentModel below does not meet a pointer
  // to freed memory.
  if (FCurrentModel == Model) FCurrentModel = nullptr;
  Model->OnSave = nullptr;
  delete Model;
  // The first remaining model becomes current. While the program closes none does, so that windows
  // about to go are not brought up one after another.
  TVXSimpleObject* Next = nullptr;
  if (!OpenModels.empty() && !ClosingFlag)
    Next = dynamic_cast<TVXSimpleObject*>(OpenModels.front());
  ApplyCurrentModel(Next);
}

// Carries text still being typed in the model's window over into the model. A false result means
// that a field refused its text, and callers then stop; a model without a window has nothing to
// carry over and gives true.
bool TMainForm::CommitModelEdits(TVXSimpleObject* Model) {
  TVXWizardForm* W = Model == nullptr ? nullptr : WindowOf(Model);
  return W == nullptr || W->CommitEdits();
}

void TMainForm::SaveClick() {
  TVXSimpleObject* M = FCurrentModel;
  // The edits go in before IsChanged is read, because the text just typed may be the only change.
  if (M == nullptr || !CommitModelEdits(M) || !M->IsChanged) return;
  if (NeverSaved.count(M)) {
    SaveAs();
    return;
  }
  const std::filesystem::path Folder = ModelFolder(M);
  std::error_code Ec;
  // The error code is not looked at, since the test below asks the question that matters: whether
  // the folder is there now, newly made or old.
  std::filesystem::create_directories(Folder, Ec);
  if (!std::filesystem::is_directory(Folder, Ec)) {
    LoggedMessageDlg(FormatText(LoadString(637), {Folder.string()}), mtError, TMsgDlgButtons{mbOK});
    SaveAs();
    return;
  }
  SaveModelAndPicture();
}

// Saves the current model and then its preview. The result speaks of the model alone: a picture
// that cannot be written is reported, but the model still counts as saved.
bool TMainForm::SaveModelAndPicture() {
  TVXSimpleObject* M = FCurrentModel;
  if (M == nullptr) return false;
  const bool Ok = M->SaveModel();
  // A failed save keeps the model as never saved and changed.
  if (!Ok) return false;
  NeverSaved.erase(M);
  // The preview of the open form: the whole model rendered with the camera
  // of the model window's view.
  if (TVXWizardForm* W = WindowOf(M); W != nullptr && W->View != nullptr) {
    TSaveAnimationWindow S;
    // The window is shown without appearing on the screen, so that it is laid out and has a view
    // to draw with.
    S.setAttribute(Qt::WA_DontShowOnScreen);
    S.show();
    S.CameraMatrix = W->View->CameraMatrix;
    // Projection, target and distance are taken over along with the camera matrix, so the picture
    // matches what the user sees in the model window.
    if (W->View->View && S.View) {
      S.View->SetProjection(W->View->View->Projection);
      S.View->Target = W->View->View->Target;
      S.View->Distance = W->View->View->Distance;
    }
    const std::string Folder = ModelFolder(M);
    if (S.SavePicture(M, QString::fromStdString(Folder)) == TSaveAnimationWindow::srNotWritten)
      ShowReadError(219, (std::filesystem::path(Folder) / "object.bmp").string(), 1);
  }
  return true;
}

// Works on the current model and returns false when a field refuses its text or the dialog is
// cancelled; btnEquationsClick then gives up the synthesis.
bool TMainForm::SaveAs() {
  TVXSimpleObject* M = FCurrentModel;
  if (M == nullptr || !CommitModelEdits(M)) return false;
  // Taken before the dialog, which can change the model's name and so its folder.
  const std::string Previous = ModelFolder(M);
  TSaveAsForm Dialog(this);
  if (Dialog.exec() != QDialog::Accepted) return false;
  if (!MRUManager.Contains(ModelFolder(M)) && Previous.find(LoadString(730)) == std::string::npos &&
      Previous != ModelFolder(M))
    MRUManager.Add(Previous);
  RebuildRecentMenu();
  if (TVXWizardForm* W = WindowOf(M)) W->RebuildTree();
  // The caption and the model name of the program follow the new name.
  ApplyCurrentModel(M);
  if (TVXWizardForm* W = WindowOf(M)) W->RefreshCheckPage();
  return true;
}

// Adds a folder once, comparing without regard to case: after "Lib", a call with "lib" changes
// nothing and the first spelling stays.
void TMainForm::AddLibraryFolder(const std::string& Folder) {
  auto& L = LibraryFolders;
  if (std::none_of(L.begin(), L.end(),
                   [&](const std::string& S) { return LowerText(S) == LowerText(Folder); }))
    L.push_back(Folder);
}

// Opens a sub-model for editing in a window of its own. The window works on a copy, and the window
// of the root model is disabled meanwhile. Gives nullptr when the element is no subsystem or holds
// no model.
TVXWizardForm* TMainForm::OpenSubsystemWindow(TBasicElement* Subsystem) {
  auto* H = dynamic_cast<TSubsystem*>(Subsystem);
  TVXSimpleObject* Sub = H ? H->AnyModel() : nullptr;
  if (Sub == nullptr) return nullptr;
  auto* Root = dynamic_cast<TVXSimpleObject*>(Sub->Root());
  if (TVXWizardForm* RW = WindowOf(Root)) RW->SetWindowEnabled(false);
  // The copy takes the contents of the sub-model detached from its owner.
  auto* Copy = static_cast<TVXSimpleObject*>(Sub->Create(nullptr));
  TBasicElement* Owner = Sub->Owner;
  TBasicElement* Holder = Sub->Holder;
  // Owner and Holder are put back right after the copying. In between the sub-model stands alone,
  // so nothing that walks up to its root, as Sub->Root() did above, may run there.
  Sub->Owner = nullptr;
  Sub->Holder = nullptr;
  Copy->ElAssign(Sub, true);
  Sub->Owner = Owner;
  Sub->Holder = Holder;
  // The window is the sub-model's: it carries the name its holder gives it.
  if (!H->GetName().empty()) Copy->SetName(H->GetName());
  // An included sub-model lives in its root model's folder (an external one
  // in its own): its path and the dialogs started from it are the user's,
  // not the installation's.
  Copy->Dir = H->Kind == SubsystemKind::External ? Sub->Dir : ModelFolder(Root);
  // The sub-model is shown in its own axes, not at the place where it stands in the root model.
  Copy->Position = TVector3{};
  MatIdentity(Copy->Rotation);
  Copy->UpdatePlacement();
  Copy->UpdateJointTransforms(nullptr);
  Copy->UpdateLists(true);
  // Filling the copy is no edit by the user; without this, closing the program could ask to save
  // an untouched sub-model.
  Copy->IsChanged = false;
  OpenModels.push_back(Copy);
  auto* W = new TVXWizardForm(this);
  ShareCommandKeys(W);
  // Set before the window is shown, because Qt hides a window whose flags change. A minimize
  // button is not among the flags.
  W->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                    Qt::WindowCloseButtonHint);
  ModelWindows.push_back(W);
  // RootModel and EditedSubsystem tie the window to the original; CloseModel reads RootModel to
  // tell such a window from that of an ordinary model.
  W->RootModel = Root;
  W->EditedSubsystem = Subsystem;
  W->SetModel(Copy);
  W->AfterModelOpened();
  W->RebuildTree();
  W->DockPanes();
  PlaceModelWindow(W);
  ProcessMessages();
  SetCurrentModel(Copy);
  return W;
}

// Opens the entry at a zero-based index of the recent list; an index outside it is ignored.
void TMainForm::OpenRecent(int32_t Index) {
  if (Index < 0 || Index >= int32_t(MRUManager.Items().size())) return;
  // A copy, since removing the entry changes the list it comes from. If the model then fails to
  // open, the entry stays removed.
  const std::string F = MRUManager.Items()[size_t(Index)];
  MRUManager.Remove(F);
  RebuildRecentMenu();
  OpenModel(F, "input.dat");
}

// Each item remembers only its index, so the menu has to be rebuilt after every change of the
// list; otherwise an item would open the path that has moved into its place.
void TMainForm::RebuildRecentMenu() {
  miReopen->clear();
  const auto& Items = MRUManager.Items();
  for (size_t i = 0; i < Items.size(); ++i)
    miReopen->addAction(QString::fromStdString(Items[i]), this,
                        [this, i] { OpenRecent(int32_t(i)); });
  miReopen->setEnabled(!Items.empty());
}

// Decides whether the program may close and, if so, closes all models. It runs in passes: first
// all typed text goes into the models, then each changed model brings a question, and only after
// that is anything torn down, so a Cancel leaves every model open.
bool TMainForm::FormClose() {
  if (BatchMode >= 1 && BatchMode <= 5) return true;
  bool Cancelled = false;
  // A copy, because making a model current lets events run, which may change OpenModels during the
  // loops.
  const std::vector<TVXObject*> Models = OpenModels;
  // What is typed into a model window belongs to its model before the
  // question whether to save it; a field that refuses its text keeps the
  // program open.
  for (TVXObject* O : Models)
    if (!CommitModelEdits(dynamic_cast<TVXSimpleObject*>(O))) return false;
  for (TVXObject* O : Models) {
    auto* M = dynamic_cast<TVXSimpleObject*>(O);
    if (M == nullptr || !M->IsChanged) continue;
    // SaveClick saves the current model, so the model in question must be current first.
    SetCurrentModel(M);
    const int32_t A = LoggedMessageDlg(FormatText(LoadString(195), {M->GetName()}), mtWarning,
                                       TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (A == mrYes) SaveClick();
    // Cancel does not end the questions: the remaining changed models are still asked about, and
    // those answered with Yes are saved, but the program stays open.
    if (A == mrCancel) Cancelled = true;
  }
  if (Cancelled) return false;
  // Set before the models go, so that CloseModel picks no next model and the IsClosing hook
  // answers true.
  ClosingFlag = true;
  for (TInpGraphicObject* G : ForceLawPictures) delete G;
  ForceLawPictures.clear();
  while (!OpenModels.empty()) CloseModel(dynamic_cast<TVXSimpleObject*>(OpenModels.front()), true);
  return true;
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  if (FormClose())
    Event->accept();
  else
    Event->ignore();
}

// Checks the model and goes by the Verified flag that the check leaves in it. On failure it
// reports and opens page 12, the check page of the model's window; the local Errors list is not
// shown.
bool TMainForm::VerifyModel(TVXSimpleObject* Model) {
  TErrorLines Errors;
  Model->Verify(Errors, Model->GetName(), Model);
  if (Model->Verified) return true;
  ShowReadError(210, Model->GetName(), 1);
  if (TVXWizardForm* W = WindowOf(Model)) W->ShowKindPage(12);
  return false;
}

void TMainForm::btnVerifyClick() {
  if (FCurrentModel == nullptr || !CommitModelEdits(FCurrentModel)) return;
  if (TVXWizardForm* W = WindowOf(FCurrentModel)) {
    // Shown already, the page checks the model again.
    if (W->CurrentPage == 12) W->RefreshCheckPage();
    W->ShowKindPage(12);
  }
}

// Leads from the current model to the synthesis dialog: equation type, saving, checking, then the
// dialog. Each step can stop the rest, and the order matters because the synthesis reads the saved
// model.
void TMainForm::btnEquationsClick() {
  TVXSimpleObject* M = FCurrentModel;
  if (M == nullptr || !CommitModelEdits(M)) return;
  // 1. External sub-models need nonlinear equations.
  if (HasExternalSubsystems(M) && M->EqType == 1) {
    // Only Yes switches the equation type from 1 to 0 and goes on; any other answer leaves it at 1
    // and ends the command.
    if (LoggedMessageDlg(LoadString(550), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return;
    M->EqType = 0;
  }
  // 2. The synthesis works on the saved model.
  if (M->IsChanged) {
    // A model without a folder of its own needs the save-as dialog; cancelling that ends the
    // command.
    if (NeverSaved.count(M)) {
      if (!SaveAs()) return;
      NeverSaved.erase(M);
      SetCurrentModel(M);
    } else if (!SaveModelAndPicture()) {
      return;
    }
  }
  // 3.-4.
  if (!VerifyModel(M)) return;
  // 5.
  if (CompilForm == nullptr) {
    // Made once and kept for later calls; btnCompileClick uses the same dialog, so Model has to be
    // set on each use.
    CompilForm = new TCompilForm(this);
    CompilForm->OnSimulation = [this] { btnSimulationClick(); };
  }
  CompilForm->Model = M;
  CompilForm->PrepareForModel(M);
  // A compilation may have left the dialog open without blocking the others. It is hidden first,
  // because a visible window does not become modal until it is shown again.
  if (CompilForm->isVisible()) CompilForm->hide();
  CompilForm->SetProtocolMode(0);
  CompilForm->exec();
  // 6.
  if (ModelServices.AnalyzeTopology) ModelServices.AnalyzeTopology(M);
  // The check page may show results from before the synthesis.
  if (TVXWizardForm* W = WindowOf(M)) W->RefreshCheckPage();
}

// Language 1 stays 1 and any other value counts as 0. The leading :: calls the free function;
// without it the method's own name would be found first.
bool TMainForm::CheckCompiler(TVXSimpleObject* Model) {
  return ::CheckCompiler(Model->Language == 1 ? 1 : 0);
}

// Compiles the equations after four gates in a row: the model checks out, its equations are valid,
// no external sub-model is linear, and a compiler is at hand. Where the equations are at fault the
// user is offered the synthesis, and the command ends either way, so compiling has to be started
// again.
void TMainForm::btnCompileClick() {
  TVXSimpleObject* M = FCurrentModel;
  if (M == nullptr || !CommitModelEdits(M)) return;
  if (!VerifyModel(M)) return;
  if (!EquationsValid(M)) {
    if (ShowReadError(211, M->GetName(), 3)) btnEquationsClick();
    return;
  }
  if (!M->NoLinearExternalSubsystem()) {
    if (ShowReadError(220, "", 3)) btnEquationsClick();
    return;
  }
  if (!CheckCompiler(M)) return;
  if (CompilForm == nullptr) {
    CompilForm = new TCompilForm(this);
    CompilForm->OnSimulation = [this] { btnSimulationClick(); };
  }
  CompilForm->Model = M;
  // Shown first: showing the dialog turns it to its parameters page.
  CompilForm->show();
  CompilForm->SetProtocolMode(1);
  // The build writes into the dialog's own Protocol, which is why the dialog is shown and switched
  // to mode 1 before.
  CompilForm->LastResult =
      CompileSubsystemTree(*M, M->Language == 1 ? 1 : 0, &CompilForm->Protocol);
  if (TVXWizardForm* W = WindowOf(M)) W->RefreshCheckPage();
}

// The simulation program is expected in the same folder as this one.
std::string TMainForm::SimulationProgram() const { return (ProgramDir / "vxsimul").string(); }

// Starts the simulation program, with the current model if its library exists and its equations
// are in order. Without a model, or when the user agrees to go on without the library, it starts
// with no model.
void TMainForm::btnSimulationClick() {
  TVXSimpleObject* M = FCurrentModel;
  if (M != nullptr && !CommitModelEdits(M)) return;
  bool WithModel = M != nullptr;
  if (M != nullptr && !M->ModelLibraryExists()) {
    // 1. Without a library the simulation program may start without a model.
    if (!ShowReadError(212, M->GetName(), 3)) return;
    // The equation tests in the branches below are skipped in this case, since no model is passed
    // on.
    WithModel = false;
  } else if (M != nullptr && !M->EqnOk) {
    if (ShowReadError(211, M->GetName(), 3)) btnEquationsClick();
    return;
  } else if (M != nullptr && !M->NoLinearExternalSubsystem()) {
    if (ShowReadError(220, "", 3)) btnEquationsClick();
    return;
  }
  const std::string Program = SimulationProgram();
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Program, Ec)) {
    LoggedMessageDlg("Simulation VX Module not found!", mtError, TMsgDlgButtons{mbOK});
    return;
  }
  // The folder travels as one argument, whatever characters it holds; an
  // empty argument makes the simulation program open no model.
  const std::string Folder = WithModel ? ModelFolder(M) : std::string();
  if (!StartProgram(Program, {Folder}))
    LoggedMessageDlg("File not found: " + Program, mtError, TMsgDlgButtons{mbOK});
}

TFrcWizardForm* TMainForm::miFrcWizardClick() {
  auto* W = new TFrcWizardForm(this);
  W->show();
  return W;
}

// Shows the list of open windows. The form and its two hooks are made on the first call and
// dropped together when the form goes, so the next call builds them again.
void TMainForm::miWindowListClick() {
  if (WindowListForm == nullptr) {
    WindowListForm = new TWindowListForm(this);
    // Also empties the hooks, so that a window opened or renamed later does not call into a list
    // that is gone.
    WindowListForm->OnDestroyed = [this](TWindowListForm*) {
      WindowListForm = nullptr;
      WindowListHooks = {};
    };
    WindowListHooks.UpdateList = [this] {
      // Filled anew on each call from the registered windows. The form gets a pointer to this
      // member, so the list must live as long as the form.
      WindowListItems.clear();
      if (dmInputForm != nullptr)
        for (QWidget* W : dmInputForm->Windows) WindowListItems.append(W);
      if (WindowListForm != nullptr) WindowListForm->UpdateList(&WindowListItems);
    };
    WindowListHooks.RefreshCaptions = [this] {
      if (WindowListForm != nullptr) WindowListForm->RefreshCaptions();
    };
  }
  WindowListHooks.UpdateList();
  WindowListForm->show();
  // After show, when the frame that has to fit on the screen can be measured.
  KeepOnScreen(WindowListForm);
  WindowListForm->raise();
}

// Gives the one text editor, making it on first use. When it is destroyed the pointer goes back to
// null, so a later call makes a new one instead of using the old.
TEdit_Main* TMainForm::ShowEditor() {
  if (Editor == nullptr) {
    Editor = new TEdit_Main(this);
    // With a parent the editor would be drawn inside the main window; the flag makes it a window
    // of its own that the parent still owns.
    Editor->setWindowFlag(Qt::Window);
    if (dmInputForm != nullptr) dmInputForm->RegisterWindow(Editor);
    connect(Editor, &QObject::destroyed, this, [this] {
      if (dmInputForm != nullptr) dmInputForm->UnregisterWindow(Editor);
      Editor = nullptr;
    });
  }
  Editor->show();
  Editor->raise();
  return Editor;
}

void TMainForm::WriteIDEProjectFiles(TVXSimpleObject* Model) {
  namespace fs = std::filesystem;
  const fs::path Folder = ModelFolder(Model);
  const fs::path Src = Folder / LanguageFolder(0);
  const std::string Control = UserUnitFile(*Model, 0).string();
  const std::string Project = (Src / "VxTask.dpr").string();
  // Binary mode, so the line ends are written just as they stand in the strings.
  std::ofstream Dof(Src / "vxtask.dof", std::ios::binary);
  Dof << "[Directories]\nOutputDir=" << Folder.string()
      << "\nSearchPath=" << (fs::path(InstallRoot) / "com").string()
      << "\n\n[Parameters]\nRunParams=\"" << Folder.string()
      << "\"\nHostApplication=" << (fs::path(InstallRoot) / "bin" / "vxsimul").string() << "\n";
  std::ofstream Dsk(Src / "vxtask.dsk", std::ios::binary);
  Dsk << "[Modules]\nModule0=" << Control << "\nModule1=" << Project
      << "\nCount=2\nEditWindowCount=1\n\n";
  // Each module has a section named by its full path, which must match the paths given under
  // [Modules].
  for (const std::string& M : {Control, Project})
    Dsk << "[" << M << "]\nModuleType=SourceModule\nFormState=0\nFormOnTop=0\n\n";
  // The project is view 0 and the control file view 1; CurrentView=1 refers to the control file.
  Dsk << "[EditWindow0]\nViewCount=2\nCurrentView=1\nView0=0\nView1=1\nCreate=1\nVisible=1\nState="
         "2\n\n"
      << "[View0]\nModule=" << Project << "\n\n[View1]\nModule=" << Control << "\n";
}

namespace {

// Graphic elements are placed in the view of the whole model, the other
// elements in the view of single elements.
void SetWholeView(TVXWizardForm* W, bool Whole) {
  // The button's handler is a switch between the two views, so it is called only when the view is
  // not yet the wanted one.
  if (auto* V = dynamic_cast<TIAnimationWindow*>(W->View); V != nullptr && V->FullView != Whole)
    V->btnFull_SingleClick();
  W->ViewWholeModel = Whole;
  W->RepaintModelView();
}

// A graphic object read from the installation's component pictures, or
// nullptr when the file is missing or holds no object.
TInpGraphicObject* ComponentPicture(const std::string& Name) {
  const std::filesystem::path F =
      std::filesystem::path(InstallRoot) / "Components" / "Images" / Name;
  // Held by a unique_ptr so that each failing test below frees the object.
  auto G = std::make_unique<TInpGraphicObject>(nullptr);
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(F, Ec) || !G->LoadFromFile(F) || G->Elements.empty())
    return nullptr;
  // From here the object is the caller's.
  return G.release();
}

}  // namespace

// The common end of an insertion, whether placed or cancelled: normal cursor, cancel button down,
// former view back. It leaves DragObject alone; callers drop that themselves where needed.
void TMainForm::ResetPaletteButtons() {
  unsetCursor();
  for (TPalettePage& P : PalettePages) P.Cancel->setChecked(true);
  // The insertion has ended (placed, cancelled, Esc): the window's view is
  // the page's again, so that its clicks select as before.
  if (TVXWizardForm* W = FViewBeforeInsertion.data()) {
    // Cleared before the view is switched, so a further call has nothing left to restore.
    FViewBeforeInsertion.clear();
    if (!W->Closing) SetWholeView(W, FFullViewBeforeInsertion);
  }
}

// Ends whatever insertion is running. It can be pending in two places: in DragObject, for an
// element being dragged, and in a model window, for a template. All windows are asked, not only
// the current one.
void TMainForm::EndInsertion() {
  bool Pending = DragObject != nullptr;
  for (TModelWindowLink* L : ModelWindows)
    if (auto* W = dynamic_cast<TVXWizardForm*>(L); W != nullptr && W->InsertionPending()) {
      Pending = true;
      // Mode 2 ends an insertion in the window, and mode 1 starts placing DragObject.
      W->SetInsertMode(2);
    }
  // Every menu command comes through here. With nothing pending, the buttons and the view are left
  // as they are.
  if (!Pending) return;
  DragObject.reset();
  ResetPaletteButtons();
}

void TMainForm::keyPressEvent(QKeyEvent* Event) {
  // Esc in the main window (the palettes have the focus after a click on
  // one of them) ends the insertion.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    EndInsertion();
    Event->accept();
    return;
  }
  QMainWindow::keyPressEvent(Event);
}

void TMainForm::PaletteCancelClick() {
  if (TVXWizardForm* W = FCurrentModel == nullptr ? nullptr : WindowOf(FCurrentModel))
    W->SetInsertMode(2);
  DragObject.reset();
  ResetPaletteButtons();
}

// Prepares the element that belongs to a palette button and starts its insertion. Bodies are
// loaded as a template and given to the window; joints, forces and contacts become a DragObject
// with hints for two picks; graphic elements are dragged or, for the ready-made ones, added at
// once.
void TMainForm::PaletteButtonClick(int32_t Page, int32_t Tag) {
  // The pending insertion goes first.
  DragObject.reset();
  TVXWizardForm* W = FCurrentModel == nullptr ? nullptr : WindowOf(FCurrentModel);
  // A negative Tag becomes a very large size_t and fails the test as well. Places in Buttons
  // without a button are null, hence the second test.
  if (Page >= 0 && size_t(Page) < PalettePages.size() &&
      size_t(Tag) < PalettePages[size_t(Page)].Buttons.size())
    if (QToolButton* B = PalettePages[size_t(Page)].Buttons[size_t(Tag)]) B->setChecked(true);
  setCursor(Qt::PointingHandCursor);
  if (W != nullptr) {
    W->SetInsertMode(2);  // an insertion template of the window goes
    // The view the page had comes back when the insertion ends.
    if (auto* V = dynamic_cast<TIAnimationWindow*>(W->View)) {
      // Noted after the old insertion has been ended, since ending it can switch the view back;
      // the state noted is then the user's own. ResetPaletteButtons restores it.
      FViewBeforeInsertion = W;
      FFullViewBeforeInsertion = V->FullView;
    }
    // Only the graphics page works in the view of the whole model.
    SetWholeView(W, Page == palGraphics);
    // Ending the old insertion may have come back through the hooks and released the buttons and
    // the cursor, so both are set again.
    PalettePages[size_t(Page)].Buttons[size_t(Tag)]->setChecked(true);
    setCursor(Qt::PointingHandCursor);
  }
  // Looks up a name by a number counted from one: with seven names, 7 gives the last and 8 gives
  // Else. An empty name within the list is returned as it is.
  const auto Name = [](const std::vector<std::string>& Names, int32_t N, const std::string& Else) {
    return N >= 1 && size_t(N) <= Names.size() ? Names[size_t(N - 1)] : Else;
  };
  switch (Page) {
    case palBodies: {
      // In the order of the tags on the body page: tag 6 reads Files[5], the file Pendulum.bdy.
      static const char* const Files[] = {"Sphere", "Cylinder", "Cube", "Torus",
                                          "Disk",   "Pendulum", "Ring"};
      if (Tag < 1 || Tag > 7) return;
      const std::filesystem::path F = std::filesystem::path(InstallRoot) / "Components" /
                                      (std::string(Files[Tag - 1]) + ".bdy");
      // A body is stored as a small model of its own. This object is deleted here when the file
      // does not load or there is no window to place it in; otherwise it is handed to StartInsert.
      auto* Template = new TVXSimpleObject(nullptr);
      if (!LoadModel(Template, F)) {
        delete Template;
        ResetPaletteButtons();
        return;
      }
      // The default name is given only when the template holds exactly one body; with several, one
      // name would not do and they keep their own.
      if (Template->Bodies.Count() == 1) {
        TBasicElement* B = Template->Bodies.Element(0);
        B->SetName(Name(DefaultBodyNames, Tag, B->GetName()));
      }
      if (W != nullptr)
        W->StartInsert(Template);
      else
        delete Template;
      return;
    }
    case palJoints:
    case palForces:
    case palContacts: {
      // The three branches below only fill these two; the shared code after them wraps both into
      // one DragObject. Picture may stay null, for most joints by choice and otherwise when the
      // file is missing.
      TBiLinkElement* E = nullptr;
      TInpGraphicObject* Picture = nullptr;
      if (Page == palJoints) {
        auto* J = new TJoint(nullptr);
        E = J;
        // Indexed by Tag - 1. Tags 2 and 3 are the same kind of joint and differ only in the axis
        // set below.
        static const int32_t Kinds[] = {JointType::Rotat,  JointType::Transl, JointType::Transl,
                                        JointType::SixDof, JointType::Rod,    JointType::Comm};
        if (Tag < 1 || Tag > 6) {
          delete J;
          return;
        }
        J->SetKind(Kinds[Tag - 1]);
        // Tag 2 slides along x, with 1, 0, 0 for both vectors, and tag 3 along y, with 0, 1, 0.
        if (Tag == 2 || Tag == 3)
          if (auto* D = dynamic_cast<T2VectorJoint*>(J->Data.get()))
            D->E1 = D->E2 = Tag == 2 ? TVector3{1, 0, 0} : TVector3{0, 1, 0};
        // Items 1 to 3 of the chain are switched off, while item 0 and those from 4 on keep their
        // state. The Count test covers a shorter chain.
        if (Tag == 4)
          if (TGeneralizedJoint* C = J->Chain())
            for (int32_t i = 1; i <= 3 && i < C->Count(); ++i) C->Item(i)->Active = false;
        if (Tag == 5) Picture = ComponentPicture("rod.vxi");
      } else if (Page == palForces) {
        struct TForce {
          int32_t Law;
          const char* Name;
          const char* Picture;
        };
        // Read with Tag - 2, as the force buttons start at tag 2: tag 5 gives Forces[3], the
        // friction law with frictdamper.vxi. Two laws occur twice, and the switches below tell
        // their buttons apart.
        static const TForce Forces[] = {
            {ForceLaw::Linear, "BFrcSpring", "bfrcspring.vxi"},
            {ForceLaw::PointsSymb, "BFrcNonlinSpring", "bfrcspring.vxi"},
            {ForceLaw::Linear, "BFrcLinDamper", "damper.vxi"},
            {ForceLaw::Friction, "BFrcFrictDamper", "frictdamper.vxi"},
            {ForceLaw::PointsSymb, "BFrcNonlinDamper", "damper.vxi"},
            {ForceLaw::Expression, "BFrcElastDamper", "elastdamper.vxi"}};
        if (Tag < 2 || Tag > 7) return;
        const TForce& T = Forces[Tag - 2];
        auto* F = new TBFrc(nullptr);
        E = F;
        F->SetName(T.Name);
        F->SetKind(T.Law);
        // The spring switch of the linear law, the damper switch of the
        // symmetric point law.
        if (auto* L = dynamic_cast<TBFrcLinear*>(F->Law.get())) L->Argument = Tag == 2;
        // Tags 3 and 6 share this law: 3 gives 0, the spring, and 6 gives 1, the damper. In the
        // line above, tag 2 turns the linear law's switch on and tag 4 turns it off.
        if (auto* L = dynamic_cast<TBFrcPointsSymb*>(F->Law.get())) L->Argument = Tag == 6 ? 1 : 0;
        // Replaces the built-in name when the list has one for this tag. The list counts from one,
        // so its first entry is not reached: tag 2 takes the second.
        F->SetName(Name(DefaultForceNames, Tag, T.Name));
        Picture = ComponentPicture(T.Picture);
      } else {
        if (Tag != 1 && Tag != 2) return;
        auto* C = new TContFrc(nullptr);
        E = C;
        C->SetKind(Tag == 1 ? 1 : 3);
        C->SetName(Tag == 1 ? "ContSpherePlane" : "ContSphereSphere");
      }
      auto Drag = std::make_unique<TDragBilinkElement>(E, Picture);
      if (Page == palContacts) {
        if (Tag == 1) {
          // One hint for each of the two picks.
          Drag->Hints = {FormatText(LoadString(30004), {""}), LoadString(30005)};
        } else {
          Drag->Hints = {FormatText(LoadString(30004), {LoadString(30006)}),
                         FormatText(LoadString(30004), {LoadString(30007)})};
          // Set for the sphere pair only, where both picks are spheres.
          Drag->PickMode = "SelectSphere";
        }
      } else {
        Drag->Hints = {LoadString(30002), LoadString(30003)};
      }
      // In place before mode 1 is set, so that the window finds something to place.
      DragObject = std::move(Drag);
      if (W != nullptr) W->SetInsertMode(1);
      return;
    }
    case palGraphics: {
      static const char* const Files[] = {
          "Sphere.vxi", "Cylinder.vxi", "Cube.vxi",   "Plane.vxi",         "Torus.vxi", "Disk.vxi",
          "Ring.vxi",   "ZSinCos.vxi",  "BodyGO.vxi", "Simple_Spring.vxi", "Damper.vxi"};
      // Graphic elements need a window, as the page and the view are switched before anything is
      // inserted.
      if (W == nullptr || Tag < 1 || Tag > 11) {
        ResetPaletteButtons();
        return;
      }
      W->ShowKindPage(2);
      // Repeated because opening the page may have changed the view set above.
      SetWholeView(W, true);
      // The elements go into a graphic object, so a model without one first gets an empty object
      // through the list page's own add command.
      if (FCurrentModel->GraphicObjects.Count() == 0) {
        if (TDataListForm* L = W->ListPage()) L->btnAddClick();
        W->RebuildTree();
      }
      TInpGraphicObject* G = ComponentPicture(Files[Tag - 1]);
      if (G == nullptr) {
        ResetPaletteButtons();
        return;
      }
      // Tags 1 to 8 are single shapes that the user places by dragging. Tags 9 to 11, the car
      // body, spring and damper, are added to the model at once, and the insertion ends right
      // here.
      if (Tag <= 8) {
        auto Drag = std::make_unique<TDragGE>(G);
        Drag->Hints = {LoadString(30008)};
        DragObject = std::move(Drag);
        W->SetInsertMode(1);
      } else {
        W->AddGraphicElements(G);
        ResetPaletteButtons();
      }
      return;
    }
    default:
      return;
  }
}

namespace {

// One line of the element listing: the element's name from the listed
// model, with the two bodies of a two-body element and the expression of an
// identifier.
std::string ListingLine(TVXSimpleObject* Root, TBasicElement* E) {
  // For a two-body element the result looks like "  j1 (Base0 - B2)", where a null body is written
  // as Base0.
  std::string S = "  " + Root->FullName(E, false);
  if (auto* L = dynamic_cast<TBiLinkElement*>(E))
    S += " (" + (L->Body1 != nullptr ? Root->FullName(L->Body1, false) : std::string("Base0")) +
         " - " + (L->Body2 != nullptr ? Root->FullName(L->Body2, false) : std::string("Base0")) +
         ")";
  return S;
}

// Appends one group of elements of M and then of its sub-models, depth first. Names are formed
// from Root, so equal names in different sub-models can be told apart.
void ListGroup(TVXSimpleObject* Root, TVXSimpleObject* M, int32_t Group,
               std::vector<std::string>& Lines) {
  // Indexed by Group. Places 2 and 8, identifiers and graphic objects, are null because they are
  // kept in other containers and have branches of their own; the order must match the headings in
  // miElementFileClick.
  const TElementList* Lists[] = {&M->Bodies, &M->Joints, nullptr,        &M->BFrcs, &M->LFrcs,
                                 &M->CFrcs,  &M->SFrcs,  &M->Subsystems, nullptr};
  if (Group == 2) {
    if (M->Identifiers != nullptr)
      for (int32_t i = 0; i < M->Identifiers->Count(); ++i) {
        const TIdentifier* Id = M->Identifiers->Identifier(i);
        std::string Name = Id->Name;
        // An identifier of a sub-model gets that model's name in front: m with the value 5 in sub1
        // is listed as "sub1.m = 5".
        if (M != Root) Name = Root->FullName(M, false) + "." + Name;
        Lines.push_back("  " + Name + " = " + Id->Expression);
      }
  } else if (Group == 8) {
    for (int32_t i = 0; i < M->GraphicObjects.Count(); ++i)
      Lines.push_back(ListingLine(Root, M->GraphicObjects.Object(i)));
  } else {
    for (int32_t i = 0; i < Lists[Group]->Count(); ++i)
      Lines.push_back(ListingLine(Root, Lists[Group]->Element(i)));
  }
  for (const auto& [Sub, Kind] : M->SubsystemObjects()) ListGroup(Root, Sub, Group, Lines);
}

}  // namespace

// Writes a text listing of all elements of the current model, opens it in the editor and returns
// its path. The result is empty when there is no model or the file cannot be written.
std::string TMainForm::miElementFileClick() {
  namespace fs = std::filesystem;
  TVXSimpleObject* M = FCurrentModel;
  if (M == nullptr) return {};
  std::error_code Ec;
  const fs::path Folder = ModelFolder(M);
  // A saved model gets the listing in its own folder, and one without a folder on disk in the
  // temporary folder: for a model named car, ncar.txt or car.txt.
  const fs::path File = fs::is_directory(Folder, Ec)
                            ? Folder / ("n" + M->GetName() + ".txt")
                            : fs::temp_directory_path(Ec) / (M->GetName() + ".txt");
  std::vector<std::string> Lines = {LoadString(260) + " : " + M->GetName()};
  // Headings by group number, in the same order as the lists in ListGroup.
  static const int32_t Texts[] = {566, 567, 568, 545, 569, 546, 547, 548, 549};
  for (int32_t Group = 0; Group < 9; ++Group) {
    Lines.push_back("********************" + LoadString(Texts[Group]) +
                    (Group == 0 ? "***********************" : "**********************"));
    ListGroup(M, M, Group, Lines);
    Lines.push_back("");
  }
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\r\n";
  if (!AtomicWriteFile(File, Text)) {
    LoggedMessageDlg(LoadString(202), mtError, TMsgDlgButtons{mbOK});
    return {};
  }
  TEdit_Main* E = ShowEditor();
  E->OpenFile(File.string());
  // A listing written again shows its new text.
  if (TEdit_Main::TPage* P = E->CurrentPage(); P != nullptr && P->FileName == File.string())
    E->ReloadPage(P);
  return File.string();
}

// Opens a new calculator on each call, as a free identifier form with its own empty list that
// belongs to no model.
TIdentifierForm* TMainForm::miCalculatorClick() {
  auto* List = new TIdentifierList(nullptr);
  auto* Form = new TIdentifierForm;
  Form->setAttribute(Qt::WA_DeleteOnClose);
  Form->SetIdentifierList(List);
  Form->SetMode(2);
  // Closed, the calculator goes (VxInput's identifier forms only hide).
  Form->OnHide = [](TIdentifierForm* F) { F->deleteLater(); };
  // The list is the calculator's own and goes with it.
  connect(Form, &QObject::destroyed, [List, Form] {
    if (dmInputForm != nullptr) dmInputForm->UnregisterWindow(Form);
    // The connection names no context object, so the list is freed even if the main window has
    // gone before the calculator.
    delete List;
  });
  if (dmInputForm != nullptr) dmInputForm->RegisterWindow(Form);
  Form->show();
  return Form;
}

// Brings up a pane of the current model's window: 0 the inspector, 1 the element list, any other
// number the identifiers. Returns false when there is no window or the window has no such pane.
bool TMainForm::ShowModelPane(int32_t Pane) {
  TVXWizardForm* W = FCurrentModel == nullptr ? nullptr : WindowOf(FCurrentModel);
  if (W == nullptr) return false;
  QDockWidget* Dock = Pane == 0   ? static_cast<QDockWidget*>(W->Inspector)
                      : Pane == 1 ? static_cast<QDockWidget*>(W->Explorer)
                                  : W->IdentifierDock;
  if (Dock == nullptr) return false;
  Dock->setVisible(true);
  // The inspector is told only when it is docked.
  if (Pane != 0 || !Dock->isFloating()) W->PaneShown(Dock);
  return true;
}

// Shows a lesson in the dock at the right, or reports a missing page and returns nullptr. The page
// is looked for first, so a missing one does not leave an empty dock behind.
THTMLForm* TMainForm::ShowLesson(int32_t Topic) {
  const std::string Page = THTMLForm::LessonPage(Topic);
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Page, Ec)) {
    LoggedMessageDlg(FormatText(LoadString(30020), {Page}), mtInformation, TMsgDlgButtons{mbOK});
    return nullptr;
  }
  // Made and docked once; later lessons load into the same dock.
  if (HTMLForm == nullptr) {
    HTMLForm = new THTMLForm(this);
    addDockWidget(Qt::RightDockWidgetArea, HTMLForm);
  }
  HTMLForm->Load(Page);
  HTMLForm->show();
  HTMLForm->raise();
  return HTMLForm;
}

void TMainForm::miAboutClick() {
  TFormAbout About(this);
  About.Program = 0;
  About.InputBuild = true;
  About.exec();
}

TCoordTransfForm* TMainForm::miCoordTransfClick() {
  if (CoordTransfForm == nullptr) {
    CoordTransfForm = new TCoordTransfForm(this);
    // The form is forgotten when it closes, so the next call makes a new one.
    CoordTransfForm->OnClosed = [this] { CoordTransfForm = nullptr; };
  }
  // Set on every call, since the current model may have changed since the last one; it may also be
  // null, as this command stays available without a model.
  CoordTransfForm->SetModel(FCurrentModel);
  CoordTransfForm->show();
  CoordTransfForm->raise();
  return CoordTransfForm;
}

// Opens the user's control file of the current model. Depending on the options it opens the source
// folder on the desktop, or the file in the program's own editor. Languages other than 0 and 1 are
// ignored.
void TMainForm::miControlFileClick() {
  namespace fs = std::filesystem;
  TVXSimpleObject* M = FCurrentModel;
  if (M == nullptr || (M->Language != 0 && M->Language != 1)) return;
  const int32_t Language = M->Language;
  const fs::path Folder = ModelFolder(M);
  const fs::path Src = Folder / LanguageFolder(Language);
  const fs::path Control = UserUnitFile(*M, Language);
  // Each language has its own option, and without options the built-in editor is used.
  const bool Environment = InputOptions != nullptr &&
                           (Language == 0 ? InputOptions->OpenPASinDelphi : InputOptions->OpenCinC);
  std::error_code Ec;
  if (Environment) {
    // Written only when both files are missing, so that settings the user has saved there are not
    // overwritten.
    if (Language == 0 && !fs::exists(Src / "vxtask.dof", Ec) && !fs::exists(Src / "vxtask.dsk", Ec))
      WriteIDEProjectFiles(M);
    // A folder that nothing shows is said by the opener, naming it.
    OpenFolder(Src.string());
    return;
  }
  if (!fs::is_regular_file(Control, Ec)) {
    LoggedMessageDlg(LoadString(636), mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  ShowEditor()->OpenFile(Control.string());
}
