/*
 * Lets the user edit a force law held as a curve of points: which argument the curve runs over,
 * the multiplier and the curve itself. SetCurrentData carries values from the law to the widgets,
 * and the click and exit handlers carry them back and then call SetModified. Each handler casts
 * the current law to TBFrcPoints anew and changes nothing when it is of another kind. The point
 * count is only a display, so it is refreshed after a load and after the curve editor returns.
 */
#include "input/forms/ui/BFrcPt.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "model/PointForceLaws.h"

namespace {}  // namespace

TBFrcCurveForm::TBFrcCurveForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  rgForceType = new QGroupBox(U("Тип зависимости"), PanelData);
  auto* RL = new QHBoxLayout(rgForceType);
  ForceTypeButtons = new QButtonGroup(rgForceType);
  const char* Items[] = {"x", "v", "t"};
  for (int i = 0; i < 3; ++i) {
    auto* R = new QRadioButton(Items[i], rgForceType);
    // The button id is the value stored in the law's Argument (x is 0, v is 1, t is 2), so the
    // order of Items must stay as it is.
    ForceTypeButtons->addButton(R, i);
    RL->addWidget(R);
  }
  Top->addWidget(rgForceType);
  auto* Row = new QHBoxLayout;
  ComboEdit1 = new QLineEdit(PanelData);
  ComboEdit1->setObjectName("ComboEdit1");
  ComboEdit1->setReadOnly(true);
  ComboEdit1->installEventFilter(this);
  ComboEdit1Button = new QToolButton(PanelData);
  ComboEdit1Button->setText("...");
  Row->addWidget(ComboEdit1, 1);
  Row->addWidget(ComboEdit1Button);
  Top->addLayout(Row);
  auto* F = new QFormLayout;
  edMultiplier = AddEdit(F, "k",
                         "Графически заданная сила умножается на данный \r\nкоэффициент, который "
                         "может быть параметризован",
                         etAdvancedConst, 1);
  Top->addLayout(F);
  Top->addStretch(1);
  // idClicked comes from the user's clicks only; setChecked in SetCurrentData does not raise it,
  // so loading a law does not mark it as modified.
  connect(ForceTypeButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { rgForceTypeClick(Id); });
  connect(ComboEdit1Button, &QToolButton::clicked, this, [this] { ComboEdit1ButtonClick(); });
}

// A law of another kind, a law without a curve and an empty curve all count as 0 points and get
// text 722; a curve of 5 points puts "5" into text 667.
void TBFrcCurveForm::ShowPointCount() {
  auto* L = dynamic_cast<TBFrcPoints*>(Law());
  const int32_t N = L != nullptr && L->Curve ? L->Curve->Count() : 0;
  ComboEdit1->setText(QString::fromStdString(
      N > 0 ? FormatText(LoadString(667), {std::to_string(N)}) : LoadString(722)));
}

void TBFrcCurveForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  auto* L = dynamic_cast<TBFrcPoints*>(Data);
  if (L == nullptr) return;
  ShowText(edMultiplier, L->Multiplier);
  // An Argument outside 0 to 2 has no button, and the choice shown before then stays.
  if (QAbstractButton* B = ForceTypeButtons->button(L->Argument)) B->setChecked(true);
  ShowPointCount();
}

void TBFrcCurveForm::rgForceTypeClick(int32_t Index) {
  auto* L = dynamic_cast<TBFrcPoints*>(Law());
  // The range test comes before the narrowing to uint8_t, where -1 would become 255. Clicking the
  // argument already set reports no change.
  if (L == nullptr || Index < 0 || Index > 2 || L->Argument == Index) return;
  L->Argument = uint8_t(Index);
  SetModified(true);
}

void TBFrcCurveForm::PrepareCurveWindow(TPlotWindow* Window) {
  Window->SetAllowedKinds(17);
  Window->SetFunctionOnly(true);
  Window->sbFunctionOnly->setEnabled(false);
  Window->SetEqualScales(false);
  if (Window->Inspector != nullptr && Window->Inspector->gbParameters != nullptr)
    Window->Inspector->gbParameters->hide();
}

void TBFrcCurveForm::ComboEdit1ButtonClick() {
  auto* L = dynamic_cast<TBFrcPoints*>(Law());
  if (L == nullptr || !L->Curve) return;
  // The callback sets up the editor window for this law. The count is shown again whatever
  // EditInWindow returns; only true marks the law as modified.
  if (L->Curve->EditInWindow(
          {}, [](QObject*, TPlotWindow* W) { PrepareCurveWindow(W); }, this))
    SetModified(true);
  ShowPointCount();
}

void TBFrcCurveForm::edConstExprExit(QObject* Sender) {
  auto* L = dynamic_cast<TBFrcPoints*>(Law());
  // CommitText stands first so that the check of the text runs even when the law is of another
  // kind.
  if (!CommitText(Sender) || L == nullptr) return;
  L->Multiplier = edMultiplier->text().toStdString();
  SetModified(true);
}

bool TBFrcCurveForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ComboEdit1 && Event->type() == QEvent::KeyPress &&
      ComboEdit1KeyDown(static_cast<QKeyEvent*>(Event)->key()))
    return true;
  return TLawDetailForm::eventFilter(Watched, Event);
}
