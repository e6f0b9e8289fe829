/*
 * Checks when the language files count as installed, when the start-up question appears, how a
 * program is started with its arguments, and what the about box shows. The language tests drive
 * the code through registry values under one product key and through small files in the
 * installation folder, then read back its decisions. Message boxes run silently here: a test
 * queues an answer, makes the call and takes the recorded boxes. The about box is a real widget
 * whose caption and credits are compared with entries of the string table.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointF>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/common/LanguageCheck.h"
#include "apps/common/WExecute.h"
#include "apps/common/ui/About.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace {

const std::string P = LanguageProductKey;

class TLanguageTest : public TRegistryTestFixture {
 protected:
  // The parent folders come first because an output stream does not create them. The temporary
  // stream closes at the end of its statement, so the file is complete when the method returns.
  void Touch(const std::filesystem::path& F) {
    std::filesystem::create_directories(F.parent_path());
    std::ofstream(F) << "x";
  }
  std::filesystem::path Bin() { return std::filesystem::path(InstallRoot) / "bin"; }
};

TEST_F(TLanguageTest, InstalledFollowsTheInstallerStateAndTheTwoFiles) {
  const std::string ext = LanguageFileExtension();
  ASSERT_EQ(ext.size(), 3u);
  struct TCase {
    const char* Li;  // nullptr: no value
    bool Input, Simul;
    bool Installed;
  };
  // "1" counts as installed without either file, while "2" needs both of them. No value, "0" and
  // "3" do not count even with both files in place.
  const TCase cases[] = {
      {nullptr, true, true, false}, {"1", false, false, true}, {"2", true, true, true},
      {"2", true, false, false},    {"2", false, true, false}, {"2", false, false, false},
      {"0", true, true, false},     {"3", true, true, false},
  };
  for (const TCase& c : cases) {
    // Each row starts without files and without the value, so nothing carries over from the row
    // before. Removing a file that is not there returns false and does not throw.
    std::filesystem::remove(Bin() / ("vxinput." + ext));
    std::filesystem::remove(Bin() / ("vxsimul." + ext));
    Reg().DeleteValue(P, "LI");
    if (c.Li) Reg().WriteString(P, "LI", c.Li);
    if (c.Input) Touch(Bin() / ("vxinput." + ext));
    if (c.Simul) Touch(Bin() / ("vxsimul." + ext));
    EXPECT_EQ(LanguageInstalled(), c.Installed)
        << (c.Li ? c.Li : "none") << " " << c.Input << c.Simul;
    // Holds as an exact opposite only because this test never writes LIDoNotAsk, which would end
    // the need without an installation.
    EXPECT_EQ(LanguageInstallNeeded(), !c.Installed);
  }
  // An integer value counts as well.
  Reg().WriteValue(P, "LI", TRegValue::FromInteger(1));
  // The last row left both files and the value "3", which gave false, so the true result here
  // comes from the integer 1 that replaced it.
  EXPECT_TRUE(LanguageInstalled());
}

TEST_F(TLanguageTest, DoNotAskWithAnyValueEndsTheQuestion) {
  EXPECT_TRUE(LanguageInstallNeeded());
  // Even "0" suppresses the question: the presence of the value decides, not its content. The
  // language is still not installed, so both functions return false.
  Reg().WriteString(P, "LIDoNotAsk", "0");
  EXPECT_FALSE(LanguageInstalled());
  EXPECT_FALSE(LanguageInstallNeeded());
}

TEST_F(TLanguageTest, StartUpQuestionUnattendedOrAnswered) {
  // Drops boxes recorded earlier, so the counts below concern this test alone. Each later take
  // empties the record again.
  TakeSilentMessages();
  // Without the language files of the installation there is no question.
  EXPECT_FALSE(AskLanguageInstallation(false));
  EXPECT_TRUE(TakeSilentMessages().empty());
  Touch(std::filesystem::path(InstallRoot) / "locals" / "vxinput.enu");

  // Unattended: No without a box, and a line in the log.
  const size_t logged = MessageLog->size();
  EXPECT_FALSE(AskLanguageInstallation(true));
  EXPECT_TRUE(TakeSilentMessages().empty());
  ASSERT_EQ(MessageLog->size(), logged + 1);
  // The table's line that the question is answered No.
  ASSERT_FALSE(LoadString(90470).empty());
  EXPECT_NE(MessageLog->back().find(LoadString(90470)), std::string::npos) << MessageLog->back();
  EXPECT_FALSE(Reg().ValueExists(P, "LIDoNotAsk"));

  // Asked: Yes ends the program (the installer is started when present).
  QueueSilentAnswer(mrYes, false);
  // Yes without the tick returns true and leaves LIDoNotAsk unwritten, so the next call can ask
  // again.
  EXPECT_TRUE(AskLanguageInstallation(false));
  const auto boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].CheckCaption, "Don't ask me again");
  EXPECT_TRUE(boxes[0].Buttons.Contains(mbYes) && boxes[0].Buttons.Contains(mbNo));
  EXPECT_FALSE(Reg().ValueExists(P, "LIDoNotAsk"));

  // No with the box ticked: never asked again.
  QueueSilentAnswer(mrNo, true);
  EXPECT_FALSE(AskLanguageInstallation(false));
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_TRUE(Reg().ValueExists(P, "LIDoNotAsk"));
  // No answer is queued for this call: the value written by the ticked No already prevents the
  // box.
  EXPECT_FALSE(AskLanguageInstallation(false));
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(TLanguageTest, ExecuteProgramPassesArgumentsWithoutAShell) {
  // A name with a blank and a semicolon reaches the program as one argument.
  const auto target = Dir / "a b;touch x";
  EXPECT_EQ(ExecuteProgram("touch", {target.string()}), 0);
  // ExecuteProgram can return before the started program has made its file, so the test polls, for
  // about 100 × 50 ms = 5 seconds at most.
  for (int i = 0; i < 100 && !std::filesystem::exists(target); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(Dir / "x"));
  // A name that cannot be started and an empty name both give -1, in contrast to the 0 of a
  // successful start.
  EXPECT_EQ(ExecuteProgram((Dir / "no-such-program").string(), {}), -1);
  EXPECT_EQ(ExecuteProgram("", {}), -1);
}

TEST_F(TLanguageTest, AboutBoxCaptionAndCredits) {
  EnsureWidgetApp();
  TFormAbout F;
  EXPECT_EQ(F.Program, 0);
  const QStringList& credits = F.SecretPanelDevelopers->Lines;
  ASSERT_EQ(credits.size(), 12);
  EXPECT_EQ(credits[2].toStdString(), LoadString(464));
  EXPECT_EQ(credits[5].toStdString(), LoadString(433));
  EXPECT_EQ(credits[11].toStdString(), LoadString(438));
  EXPECT_TRUE(credits[0].isEmpty() && credits[4].isEmpty() && credits[7].isEmpty());

  auto T = [](int32_t N) { return QString::fromStdString(LoadString(N)); };
  // The table text carries a "%s" placeholder for the version; replacing it here gives the line
  // the form is expected to show.
  const QString version = T(444).replace("%s", "3.0");
  struct TCase {
    uint8_t Program;
    bool InputBuild;
    QStringList Lines;
  };
  // Program selects the second line, 443 for 1 and 442 for 0. InputBuild adds an empty line before
  // the version and another before the last text, so six lines become eight.
  const TCase cases[] = {
      {1, false, {T(441), T(443), version, T(445), T(446), T(447)}},
      {0, false, {T(441), T(442), version, T(445), T(446), T(447)}},
      {0, true, {T(441), T(442), "", version, T(445), T(446), "", T(447)}},
  };
  for (const TCase& c : cases) {
    F.Program = c.Program;
    F.InputBuild = c.InputBuild;
    // Called directly after the fields are set, so the caption is rebuilt for each row without
    // showing the window. The lines are joined by a line feed followed by a carriage return, in
    // that order.
    F.FormShow();
    EXPECT_EQ(F.CaptionText, c.Lines.join("\n\r"));
  }
  // Had the table text no placeholder, the replacement would have changed nothing and the rows
  // could still match; this check rules that out.
  EXPECT_TRUE(version.contains("3.0"));

  // A click on the caption starts the credits; another brings it back.
  F.show();
  ASSERT_FALSE(F.SecretPanelDevelopers->Active());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the press before it returns, so the effect can be checked at once. The
  // second press goes to the credits panel because the caption is hidden by then.
  QApplication::sendEvent(F.LabelCaption, &press);
  EXPECT_TRUE(F.SecretPanelDevelopers->Active());
  EXPECT_FALSE(F.LabelCaption->isVisible());
  QApplication::sendEvent(F.SecretPanelDevelopers, &press);
  EXPECT_FALSE(F.SecretPanelDevelopers->Active());
  EXPECT_TRUE(F.LabelCaption->isVisible());
  EXPECT_EQ(F.windowTitle(), QString::fromUtf8("О программе..."));
  EXPECT_EQ(F.BtnClose->text(), QString::fromUtf8("Закрыть"));
}

}  // namespace
