// The set-up shared by the office-export tests: the language table, a
// fresh folder for temporary files, boxes silenced, and the opener hook
// collecting the files instead of handing them to the desktop.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <QString>
#include <QXmlStreamReader>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "graphs/export/OfficeExport.h"
#include "platform/Messages.h"
#include "platform/Process.h"

// Gives each test a folder named after the process, the suite and the test, so runs side by side
// don't count or rename each other's files. A derived class that overrides SetUp must call this
// one first, because Dir, the default options and the message log are prepared here.
class TExportTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Dir = std::filesystem::temp_directory_path() /
          ("vx-export-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run with the same process number may have kept its folder. Tests count files and
    // expect first names such as chart1.xlsx, so the folder has to start empty.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    OfficeExportOptions() = TOfficeExportOptions();
    OfficeExportOptions().TemporaryFolder = Dir.string();
    SetSilentMessageBoxes(true);
    // Drops what is already in the log, so a test that counts boxes sees only its own.
    TakeSilentMessages();
    SetExportOpenHook([this](const std::filesystem::path& F) { Opened.push_back(F); });
  }
  void TearDown() override {
    // The hook captures this and the limit query of a derived fixture may too, so both are removed
    // before the object dies.
    SetExportOpenHook({});
    SetExcelLimitQuery({});
    SetSilentMessageBoxes(false);
    if (!std::getenv("VX_KEEP_TEST_DIR")) std::filesystem::remove_all(Dir);
  }

  std::filesystem::path Dir;
  std::vector<std::filesystem::path> Opened;
};

// One member of a written .xlsx, unpacked by unzip.
inline std::string Unzip(const std::filesystem::path& File, const std::string& Member) {
  TProcessResult R = RunAndCapture("unzip", {"-p", File.string(), Member});
  EXPECT_TRUE(R.Ok()) << Member << ": " << R.Output;
  return R.Output;
}

// Relies on the exit code of unzip, which is not zero when no member matches.
inline bool HasMember(const std::filesystem::path& File, const std::string& Member) {
  return RunAndCapture("unzip", {"-l", File.string(), Member}).Ok();
}

// The cells of a sheet part as reference -> (text, style index), shared
// strings resolved.
struct TCell {
  std::string Text;
  int Style = 0;
};
using TCells = std::map<std::string, TCell>;

// Makes one pass over the sheet: a c element sets reference, type and style, and the v element
// inside it stores the cell. A cell without a value never enters the map, so count() returning 0
// means empty, even if the cell has a style.
inline TCells ReadCells(const std::filesystem::path& File,
                        const std::string& Sheet = "xl/worksheets/sheet1.xml") {
  std::vector<std::string> Shared;
  if (HasMember(File, "xl/sharedStrings.xml")) {
    QXmlStreamReader X(QString::fromStdString(Unzip(File, "xl/sharedStrings.xml")));
    while (!X.atEnd())
      if (X.readNext() == QXmlStreamReader::StartElement && X.name() == u"t")
        Shared.push_back(X.readElementText().toStdString());
  }
  TCells Cells;
  QXmlStreamReader X(QString::fromStdString(Unzip(File, Sheet)));
  std::string Ref, Type;
  int Style = 0;
  while (!X.atEnd()) {
    X.readNext();
    if (!X.isStartElement()) continue;
    if (X.name() == u"c") {
      Ref = X.attributes().value("r").toString().toStdString();
      Type = X.attributes().value("t").toString().toStdString();
      Style = X.attributes().value("s").toInt();
    } else if (X.name() == u"v") {
      std::string V = X.readElementText().toStdString();
      // For type "s" the value is an index into the shared strings, counted from 0. An index
      // outside the list throws from at() and fails the test.
      Cells[Ref] = {Type == "s" ? Shared.at(std::stoul(V)) : V, Style};
    }
  }
  return Cells;
}
