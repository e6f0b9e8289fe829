// What the project windows (scanning, optimisation, response surface) share
// about their frame: the pages filling the window above "Закрыть", and the
// tool buttons of their pages.
#pragma once

#include <QString>

class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

// Titles W, fills it with the pages returned and puts Close ("Закрыть") at
// its bottom right; a project window is open from now on.
QTabWidget* BuildProjectWindowFrame(QWidget* W, const QString& Title, QPushButton*& Close);
// A tool button with its text and hint.
QToolButton* HintedButton(QWidget* Parent, const QString& Text, const QString& Hint);
