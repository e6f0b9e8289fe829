#include "multivariant/ui/ProjectPickers.h"

#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/ResultFolders.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextMvcCaption = 20406;
constexpr int32_t TextOptCaption = 20407;
constexpr int32_t TextPrelimCaption = 20408;
constexpr int32_t TextNotMvcFolder = 20100;
constexpr int32_t TextNotOptFolder = 20304;

std::string WithoutSlash(std::string S) {
  if (S.size() > 1 && S.back() == '/') S.pop_back();
  return S;
}

std::string SelectProjectFolder(std::string& LastFolder, const std::string& Marker, int32_t Caption,
                                const std::string& Comments, bool (*IsProject)(const fs::path&),
                                int32_t Refused) {
  for (;;) {
    const std::string Chosen =
        ChooseObjectFolder(LoadString(Caption), LastFolder, Marker, Comments);
    if (Chosen.empty()) return "";
    const std::string F = WithoutSlash(Chosen);
    LastFolder = fs::path(F).parent_path().string();
    if (IsProject(F)) return F;
    if (LoggedMessageDlg(LoadString(Refused), mtWarning, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return "";
  }
}

}  // namespace

TObjectFolderChooser ChooseObjectFolder = [](const std::string& Caption, const std::string& Start,
                                             const std::string&, const std::string&) {
  return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(Caption),
                                           QString::fromStdString(Start))
      .toStdString();
};

std::function<bool(const fs::path&)> OpenTaskModel = [](const fs::path& Folder) {
  return MainObject.OpenModelFolder(Folder);
};

std::string SelectMvcProjectFolder() {
  return SelectProjectFolder(SimulatorOptions().LastMVCPathes, "multi.mvc", TextMvcCaption,
                             "Comments.mvc", IsMvcProjectFolder, TextNotMvcFolder);
}

std::string SelectOptProjectFolder() {
  return SelectProjectFolder(SimulatorOptions().LastOptPathes, "optimum.opt", TextOptCaption,
                             "comments.opt", IsOptProjectFolder, TextNotOptFolder);
}

std::string SelectPrelimProjectFolder() {
  return SelectProjectFolder(SimulatorOptions().LastApproxPathes, "prelim.opt", TextPrelimCaption,
                             "comments.opt", IsPrelimProjectFolder, TextNotOptFolder);
}

std::string SelectModelForTask() {
  const std::string Chosen =
      ChooseObjectFolder("", SimulatorOptions().LastObjectPathes, "VxTask.so", "");
  if (Chosen.empty()) return "";
  const std::string F = WithoutSlash(Chosen);
  return OpenTaskModel(F) ? F : "";
}

void TGetElemListName::OnPick(QTreeWidget* Tree, bool& Close) {
  if (QTreeWidgetItem* I = Tree->currentItem()) {
    PickedName = I->text(0).toStdString();
    PickedData = I->data(0, Qt::UserRole).value<void*>();
  }
  Close = true;
}

void TGetIdentifierName::OnPick(QTreeWidget* Tree, bool& Close) {
  QTreeWidgetItem* I = Tree->currentItem();
  auto* Element = I ? static_cast<TObject*>(I->data(0, Qt::UserRole).value<void*>()) : nullptr;
  if (Element && CurrentModel()) {
    std::string S;
    CurrentModel()->GetFullName(Element, false, S);
    PickedName = S;
    PickedData = Element;
  }
  Close = true;
}

TElemListPopup::TElemListPopup() : QWidget(nullptr, Qt::Popup) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(1, 1, 1, 1);
  Tree = new QTreeWidget(this);
  Tree->setObjectName("ElemList");
  Tree->header()->hide();
  L->addWidget(Tree);
  QObject::connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { Pick(); });
}

void TElemListPopup::Pick() {
  bool Close = false;
  if (OnPick) OnPick(Tree, Close);
  if (Close) close();
}

void TElemListPopup::closeEvent(QCloseEvent* E) {
  if (OnClosed) OnClosed();
  OnClosed = nullptr;
  QWidget::closeEvent(E);
}

void TElemListPopup::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)
    Pick();
  else
    QWidget::keyPressEvent(E);
}

namespace {
// "name#" lines are elements, "name$" lines open a sub-list.
void FillItems(QTreeWidget* Tree, QTreeWidgetItem* Parent, const TPickerList& List) {
  for (const TPickerLine& L : List.Lines) {
    std::string T = L.Text;
    if (!T.empty() && (T.back() == '#' || T.back() == '$')) T.pop_back();
    auto* I = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
    I->setText(0, QString::fromStdString(T));
    I->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(L.Object)));
    if (L.Sub) FillItems(Tree, I, *L.Sub);
  }
}
}  // namespace

std::string PickIdentifierName(int32_t X, int32_t Y, int32_t Width) {
  TGetIdentifierName Receiver;
  std::shared_ptr<TPickerList> List;
  if (CurrentModel()) List = CurrentModel()->GetIdentifierNameList();
  auto* Popup = new TElemListPopup();
  Receiver.Form = Popup;
  Popup->OnPick = [&Receiver](QTreeWidget* T, bool& Close) { Receiver.OnPick(T, Close); };
  // A loop of its own: the pop-up gets its keys while the caller waits.
  QEventLoop Loop;
  Popup->OnClosed = [&Receiver, &Loop] {
    Receiver.PickerClosed();
    Loop.quit();
  };
  if (List) FillItems(Popup->Tree, nullptr, *List);
  Popup->Tree->expandAll();
  // As tall as its lines, within a third of a screen.
  int32_t Lines = 0;
  for (QTreeWidgetItemIterator It(Popup->Tree); *It; ++It) ++Lines;
  const int32_t Row = std::max(16, Popup->Tree->sizeHintForRow(0));
  Popup->resize(std::max(200, Popup->width()), std::clamp(Lines * Row + 8, 3 * Row, 16 * Row));
  if (X != 0 || Y != 0 || Width != 0) {
    QRect Screen = QGuiApplication::primaryScreen()
                       ? QGuiApplication::primaryScreen()->availableGeometry()
                       : QRect(0, 0, 1024, 768);
    Popup->resize(Width > 0 ? Width : Popup->width(), Popup->height());
    Popup->move(
        std::clamp(X, Screen.left(), std::max(Screen.left(), Screen.right() - Popup->width())),
        std::clamp(Y, Screen.top(), std::max(Screen.top(), Screen.bottom() - Popup->height())));
  } else {
    Popup->move(QCursor::pos());
  }
  Popup->show();
  if (Receiver.Form) Loop.exec();
  return Receiver.PickedName;
}
