// The graphic converter window driven through its handlers: choosing the
// source, the registry folders, the report limit, converting the cube and
// the error paths.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "input/model_ext/NetRegistry.h"
#include "input/shell/tests/Chunk3DS.h"
#include "input/shell/ui/GrCnvFrm_v2.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// Drives the graphic converter window by calling its handlers directly, with no real dialog or
// message box on the way. File choices come from a hook, silenced boxes are collected for
// checking, and results are read back from the form's fields, the registry, the global Multiplier
// and the files written. The window is a single global instance, so each test begins with
// ShowGraphConverter and TearDown removes whatever is left. Inside a test the steps build on each
// other: stored folders, the typed multiplier and the report carry over from one block to the
// next.
class GrCnvFrmTest : public TRegistryTestFixture {
 protected:
  fs::path Tmp;
  void SetUp() override {
    // The base fixture goes first because Tmp is built from its Dir.
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    // Drops boxes left from earlier, so a test that counts its boxes starts from none.
    TakeSilentMessages();
    Tmp = Dir / "files";
    fs::create_directories(Tmp / "out");
  }
  void TearDown() override {
    // The hook and the silent settings outlive the fixture object, so they are put back here for
    // the next test.
    SetFileDialogHook({});
    SetSilentMessageBoxes(false);
    SetSilentAnswer(mrNo);
    // The browsing test closes its window itself and leaves the pointer null; the others leave the
    // window open.
    if (GraphConverterForm) delete GraphConverterForm;
    TRegistryTestFixture::TearDown();
  }
  std::string Write(const std::string& Name, const std::string& Bytes) {
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is used.
    std::ofstream(Tmp / Name, std::ios::binary) << Bytes;
    return (Tmp / Name).string();
  }
  // Chooses Name through the browse button.
  static void Browse(TVXGraphConverterForm_v2* F, const std::string& Name) {
    // Name is captured by value because the hook stays installed after this call, until the next
    // Browse or TearDown.
    SetFileDialogHook([Name](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = Name;
      return true;
    });
    F->edFromfileButtonClick();
  }
};

TEST_F(GrCnvFrmTest, BrowsingChoosesTheFormatAndTheDestinationFolder) {
  TVXGraphConverterForm_v2* F = ShowGraphConverter();
  EXPECT_EQ(ShowGraphConverter(), F);  // one window at a time
  EXPECT_FALSE(F->Use3DS);
  const std::string Cube = Write("cube.3ds", chunk3ds::CubeFile());
  // Without a stored folder the destination goes to the installation's
  // graphics folder.
  Browse(F, Cube);
  EXPECT_TRUE(F->Use3DS);
  EXPECT_EQ(F->edTofile->text().toStdString(), InstallRoot + "/bin/graph/cube.vxi");
  EXPECT_EQ(RegReadString(GrConvLastASCDirPath(), ""), Tmp.string() + "/");
  // Stored without a closing slash on purpose: the next check shows the file name is still joined
  // properly. The converting test stores the folder with one.
  RegWriteString(GrConvLastVXIDirPath(), (Tmp / "out").string());
  Browse(F, Write("mesh.txt", "x"));
  EXPECT_TRUE(F->Use3DS);  // another extension keeps the routines
  EXPECT_EQ(F->edTofile->text().toStdString(), (Tmp / "out" / "mesh.vxi").string());
  // The upper-case extension shows that the match ignores case.
  Browse(F, Write("Mesh.ASC", "x"));
  EXPECT_FALSE(F->Use3DS);
  // Enter in the field chooses by the typed extension too.
  F->edFromfile->setText(QString::fromStdString(Cube));
  F->edFromfileKeyDown();
  EXPECT_TRUE(F->Use3DS);
  // A missing file changes no field.
  F->edTofile->setText("keep");
  Browse(F, (Tmp / "missing.3ds").string());
  EXPECT_EQ(F->edTofile->text(), "keep");
  F->close();
  // Closing only schedules the deletion. No event loop runs here, so the deferred delete is
  // delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(GraphConverterForm, nullptr);
}

// The limit is tested before a line is added: with 5, the sixth line finds five and is appended,
// while the seventh finds six, clears the report and stands alone. A limit of 0 means none, so
// "seventh" and 50 more lines give 51.
TEST_F(GrCnvFrmTest, ReportLimit) {
  TVXGraphConverterForm_v2* F = ShowGraphConverter();
  F->RxSpinEdit1->setValue(5);
  for (int i = 1; i <= 6; ++i) F->ConverterLog("line " + std::to_string(i), false);
  EXPECT_EQ(F->ReportLineCount(), 6);
  F->ConverterLog("seventh", false);
  EXPECT_EQ(F->Memo1->toPlainText(), "seventh");
  F->RxSpinEdit1->setValue(0);
  for (int i = 0; i < 50; ++i) F->ConverterLog("more", false);
  EXPECT_EQ(F->ReportLineCount(), 51);
  F->btClearClick();
  EXPECT_EQ(F->ReportLineCount(), 0);
}

TEST_F(GrCnvFrmTest, ConvertingTheCubeAndTheErrors) {
  TVXGraphConverterForm_v2* F = ShowGraphConverter();
  // Empty fields: the error boxes and nothing else.
  F->bbtnConvertClick();
  F->edTofile->setText("x.vxi");
  F->bbtnConvertClick();
  F->edTofile->clear();
  F->btDetermineClick();
  // The boxes come in click order. With both fields empty, converting complains about the
  // destination first, while determining needs only the source.
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0].Text, "File 'To' name is empty");
  EXPECT_EQ(Boxes[1].Text, "File 'From' name is empty");
  EXPECT_EQ(Boxes[2].Text, "File 'From' name is empty");
  EXPECT_EQ(F->ReportLineCount(), 0);

  // The cube of edge 500 with the automatic multiplier.
  RegWriteString(GrConvLastVXIDirPath(), (Tmp / "out").string() + "/");
  Browse(F, Write("big.3ds", chunk3ds::CubeFile(500)));
  F->bbtnConvertClick();
  EXPECT_TRUE(F->Memo1->toPlainText().startsWith("MULTIPLIER: 1\n"));
  // The multiplier is 2 divided by the edge: 2 / 500 = 1 / 250. A corner at 250 therefore lands on
  // 1.0 in the saved file.
  EXPECT_DOUBLE_EQ(Multiplier, 1.0 / 250);
  EXPECT_TRUE(F->bbtnConvert->isEnabled());
  EXPECT_TRUE(F->cbImportTex->isEnabled());
  TVXSimpleObject M(nullptr);
  TInpGraphicObject G(&M);
  ASSERT_TRUE(G.LoadFromFile(Tmp / "out" / "big.vxi"));
  ASSERT_EQ(G.Elements.size(), 1u);
  EXPECT_EQ(G.Elements[0]->ParamsAs<IAscRec>()->Vertices[7][0], 1.0);

  // A typed multiplier.
  F->cbAutoConvert->setChecked(false);
  EXPECT_TRUE(F->RxCalcEdit1->isEnabled());
  F->RxCalcEdit1->setValue(0.001);
  // Setting the field alone changes the global, before any conversion. The same corner then gives
  // 250 * 0.001 = 0.25.
  EXPECT_EQ(Multiplier, 0.001);
  F->edTofile->setText(QString::fromStdString((Tmp / "typed.vxi").string()));
  F->bbtnConvertClick();
  ASSERT_TRUE(G.LoadFromFile(Tmp / "typed.vxi"));
  EXPECT_DOUBLE_EQ(G.Elements[0]->ParamsAs<IAscRec>()->Vertices[7][0], 0.25);
  // A successful conversion stores its destination folder, replacing "out". The failing case below
  // aims at "out" again, so an unchanged value proves nothing was stored.
  EXPECT_EQ(RegReadString(GrConvLastVXIDirPath(), ""), Tmp.string() + "/");

  // A missing source: the read error in the report, the controls enabled,
  // the destination folder not stored.
  F->Memo1->clear();
  F->edFromfile->setText(QString::fromStdString((Tmp / "gone.3ds").string()));
  F->edTofile->setText(QString::fromStdString((Tmp / "out" / "gone.vxi").string()));
  F->bbtnConvertClick();
  EXPECT_TRUE(F->Memo1->toPlainText().contains("Failed to open or create file"));
  EXPECT_TRUE(F->bbtnConvert->isEnabled());
  EXPECT_TRUE(F->btDetermine->isEnabled());
  EXPECT_EQ(RegReadString(GrConvLastVXIDirPath(), ""), Tmp.string() + "/");
  EXPECT_FALSE(fs::exists(Tmp / "out" / "gone.vxi"));

  // Determining shows the multiplier.
  Browse(F, Write("small.3ds", chunk3ds::CubeFile(8)));
  F->btDetermineClick();
  // Edge 8 gives 2 / 8 = 0.25, which replaces the typed 0.001 although the automatic box is still
  // unchecked.
  EXPECT_DOUBLE_EQ(F->RxCalcEdit1->value(), 0.25);
  EXPECT_EQ(Multiplier, 0.25);
}

// The converter after converting the cube (vxinput_graph_converter.png).
TEST_F(GrCnvFrmTest, ConverterWindowsRenderForTheScreenshots) {
  TVXGraphConverterForm_v2* F = ShowGraphConverter();
  RegWriteString(GrConvLastVXIDirPath(), (Tmp / "out").string());
  Browse(F, Write("cube.3ds", chunk3ds::CubeFile(2)));
  // No report limit, so the report is not cleared midway and the picture shows all of it.
  F->RxSpinEdit1->setValue(0);
  F->bbtnConvertClick();
  ASSERT_TRUE(fs::exists(Tmp / "out" / "cube.vxi"));
  EXPECT_TRUE(F->Memo1->toPlainText().contains("******************END******************"));
  const QImage Image = F->grab().toImage();
  EXPECT_FALSE(Image.isNull());
  if (std::getenv("VX_SCREENS_DIR")) {
    SaveScreen(Image, "vxinput_graph_converter.png", F);
  }
}

}  // namespace
