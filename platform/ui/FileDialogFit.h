// Qt's own file dialogs as the programs show them: the details view gives
// its size, type and date columns the width of their texts (Qt sizes them
// by sample texts shorter than many real ones), and the dates are written
// in the language of Qt's installed translation, as the dialog's other
// texts are (Qt writes them in the process's system locale).
#pragma once

class QCoreApplication;
class QFileDialog;

// Fits Dialog (a dialog of Qt's own, not the desktop's); done once per
// dialog, again without effect.
void FitFileDialog(QFileDialog* Dialog);
// Installs the application filter that fits every file dialog as it shows.
void InstallFileDialogFit(QCoreApplication* App);
