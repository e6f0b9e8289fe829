// The keys and the wheel that step through the pages of a tab widget pass
// over the pages the program has hidden: Ctrl+Tab and Ctrl+Shift+Tab
// anywhere in a tab widget (also in a child window of a window area, whose
// own filter would take the key to step through the child windows), the
// arrow keys and the wheel on a tab bar (Qt's own stepping skips only
// disabled pages).
#pragma once

class QCoreApplication;
class QTabBar;

// The next tab of Bar from From in Direction (+1 or -1) that is visible and
// enabled; with Wrap the search goes round; -1 when there is none.
int NextShownTab(const QTabBar& Bar, int From, int Direction, bool Wrap);
// Installs the application filter; installed again it comes before the
// filters installed since (a window area takes Ctrl+Tab for its child
// windows in a filter of its own).
void InstallTabKeys(QCoreApplication* App);
