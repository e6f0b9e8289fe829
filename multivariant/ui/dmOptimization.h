// The shared file dialogs and pictures of the project tools: condition
// lists (.lec), templates of experiments (.mvt) and finish conditions
// (.fin), and the pictures of experiment trees.
#pragma once

#include <QIcon>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/ui/FileDialogs.h"

class QWidget;
class TConditionList;
class TExternalConditionsTemplate;

// One file dialog: its filter ("caption (*.ext)|*.ext"), title and default
// extension; a save dialog or an open dialog whose file must exist.
struct TFileDialogSpec {
  std::string Filter;
  std::string Title;
  std::string DefaultExt;
  bool Save = false;
};

class TdmOptimization {
 public:
  TFileDialogSpec SaveDialogConditionList;
  TFileDialogSpec OpenDialogConditionList;
  TFileDialogSpec SaveDialogTemplate;
  TFileDialogSpec OpenDialogTemplate;
  TFileDialogSpec SaveDialogFinishCondition;
  TFileDialogSpec OpenDialogFinishCondition;

  TdmOptimization();
  // The file chosen in Dialog through the common dialog: a save name gets
  // the default extension when it has none and an existing file is replaced
  // only when the user agrees; an open dialog answers only an existing file.
  // Empty when cancelled.
  std::filesystem::path Execute(const TFileDialogSpec& Dialog, QWidget* Parent) const;
  // The common dialog's request of Dialog: title, filter, default extension
  // and mode, starting in the open model's folder.
  static TFileDialogRequest Request(const TFileDialogSpec& Dialog);

  // The pictures of experiment trees: 0 enabled inner node, 1 disabled
  // inner node, 2 enabled experiment, 3 disabled experiment.
  QIcon AlternativeTreeImage(int32_t Index) const;
};

// The program's instance, made on first use.
TdmOptimization& dmOptimization();

// The open and save commands of condition lists and templates: false when
// the dialog was cancelled (or the list could not be written).
bool OpenConditionListWithDialog(TConditionList& List, QWidget* Parent);
bool SaveConditionListWithDialog(const TConditionList& List, QWidget* Parent);
bool OpenTemplateWithDialog(TExternalConditionsTemplate& Template, QWidget* Parent);
bool SaveTemplateWithDialog(const TExternalConditionsTemplate& Template, QWidget* Parent);
