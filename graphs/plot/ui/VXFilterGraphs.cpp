/*
 * Adds a command to the variables' list that makes filtered copies of the selected curves and
 * appends them as new variables. One set of filter settings serves the command: it starts from the
 * defaults, travels through the parameter dialog by way of the two form methods, and is read when
 * the command runs. Curves already filtered do not follow later changes of the settings.
 */
#include "graphs/plot/ui/VXFilterGraphs.h"

#include <QAction>
#include <QMenu>

#include "foundation/LangTable.h"
#include "graphs/plot/ui/FilterGrParamFrm.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/Text.h"
#include "sim/variables/ui/VXListView.h"

TVXFilterGraphs::TVXFilterGraphs(QWidget* Parent) : TVXDragDropGraphs(Parent) {
  QMenu* M = ListForm->pmVarList;
  miFilter = new QAction(QString::fromStdString(LoadString(119)), ListForm);
  miFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  miFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  miFilter->setData(FilterCommandTag);
  connect(miFilter, &QAction::triggered, this, [this] { FilterSelected(); });
  const QList<QAction*> Items = M->actions();
  // A null position appends the action, which covers a menu of seven items or fewer.
  M->insertAction(Items.size() > 7 ? Items[7] : nullptr, miFilter);
  ListView->addAction(miFilter);
  ParamsFormClass = [](QWidget* Owner) { return new TFilterGrParamFrm(Owner); };
  Filter = ReadFilterDefaults();
}

void TVXFilterGraphs::LoadParamsForm(TGeneralGrParamFrm& Form) {
  TVXVarGraphs::LoadParamsForm(Form);
  if (auto* F = dynamic_cast<TFilterGrParamFrm*>(&Form)) F->Controls->LoadParams(Filter);
}

void TVXFilterGraphs::ApplyParamsForm(TGeneralGrParamFrm& Form, bool& Changed, bool& ScaleChanged) {
  TVXVarGraphs::ApplyParamsForm(Form, Changed, ScaleChanged);
  if (auto* F = dynamic_cast<TFilterGrParamFrm*>(&Form)) F->Controls->StoreParams(Filter);
}

void TVXFilterGraphs::FilterSelected() {
  const TCustomGraphVar* Abscissa = VariableOfCurve(AbscissaCurve);
  const std::string PathName = FoldCase(TrimText(LoadString(1)));
  BeginUpdate();
  // The copies are appended to the list: only the variables there before
  // are filtered.
  const std::vector<TCustomGraphVar*> Sources = Variables;
  for (const TCustomGraphVar* V : Sources) {
    if (!V->Selected || V->Y.size() < 2) continue;
    const TVariableInfo* Info = V->Info();
    // A live variable is plotted against the abscissa variable's values when one is chosen;
    // otherwise its own X values serve. The sizes must match, as points are paired by index below.
    const TSingleArray& X = Info && !Info->FromFile && Abscissa ? Abscissa->Y : V->X;
    if (X.size() != V->Y.size()) continue;
    double Scale = 1;
    if (Info) {
      const std::string A = FoldCase(TrimText(Info->AbscissaName));
      if (A == PathName) {
        // Without a positive speed, frequencies per metre cannot be turned into frequencies in
        // time, so the curve is skipped.
        if (Info->PathScale <= 0) continue;
        Scale = Info->PathScale;
      } else if (A != "t") {
        continue;
      }
    }
    auto* Copy = new TCustomGraphVar;
    Copy->Name = LoadString(120) + V->GetName();
    Copy->Comment = V->GetComment();
    Copy->DefaultUsage = 2;
    Copy->SetStatic(true);
    // The filter works in place, so it gets a copy and the source curve keeps its values.
    TSingleArray Y = V->Y;
    FilterSignal(X, Y, Filter.PassType == 1, Scale, Filter.LowFreq, Filter.HighFreq, Filter.Kind,
                 Filter.Order);
    for (size_t j = 0; j < Y.size(); ++j) Copy->AddPoint(X[j], Y[j]);
    AddVariable(Copy, true);
  }
  EndUpdate();
}
