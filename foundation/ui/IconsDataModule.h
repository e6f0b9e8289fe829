// The shared 16 x 16 pictures of the tool bars and menus of both programs.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

#include <cstdint>

class TIconsDataModule : public QObject {
  Q_OBJECT
 public:
  explicit TIconsDataModule(QObject* parent = nullptr);
  ~TIconsDataModule() override;
  QList<QIcon> IconsList;
  QList<QIcon> MenuIconsList;
  // Picture Index of IconsList, or an empty icon outside the list.
  QIcon Icon(int Index) const;
  // The picture of a program's windows: Kind 1 VxInput, 2 VxSimul.
  static QIcon ProgramIcon(int32_t Kind);
};

// The module that the program created at start, or nullptr.
extern TIconsDataModule* IconsDataModule;
