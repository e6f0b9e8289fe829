#pragma once

class QTreeWidget;

// Puts a list view on the clipboard: its lines as text (the column
// captions, then one line per item). With AsTable also as a table (HTML),
// which a word processor pastes as a table: the "… Word" commands of the
// run windows.
void CopyListView(const QTreeWidget& ListView, bool AsTable);
