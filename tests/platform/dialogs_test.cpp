// The open-file dialog: its filter list, its answer, where it opens, and an
// owner that goes away while it is shown.
#include "platform/Dialogs.h"
#include "tests/support/file_dialog_answer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <ostream>
#include <string>

namespace {

class OpenDialog : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folders.
        ASSERT_TRUE(first.isValid());
        ASSERT_TRUE(second.isValid());
        // Links in the temporary path are resolved, so that the paths can be compared as plain
        // strings.
        firstPath = QDir(first.path()).canonicalPath();
        secondPath = QDir(second.path()).canonicalPath();
    }
    void TearDown() override {
        // The option and the current directory belong to the whole process and would carry over
        // into the next test. Leaving the second folder also comes before its removal, which
        // happens when the fixture is destroyed.
        SetDialogsStartInCurrentDirectory(false);
        QDir::setCurrent(previousDirectory);
    }

    static void Touch(const QString& path) {
        QFile file(path);
        // Opening for writing is enough to create the empty file. A failure here returns from
        // Touch only, not from the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QString previousDirectory = QDir::currentPath();
    QTemporaryDir first, second;
    QString firstPath, secondPath;
    QWidget owner;
};

TEST_F(OpenDialog, ShowsEachDescriptionAsWrittenAndListsByTheFirstPatterns) {
    for (const char* name : {"a.pal", "B.PAL", "c.bmp", "d.DIB", "e.txt"}) Touch(firstPath + '/' + name);
    TOpenDialog dialog(&owner);
    dialog.Title = "Pick";
    dialog.Filter = "Palette files (*.pal)|*.PAL|Bitmaps|*.bmp;*.dib|All files|*";
    dialog.InitialDir = firstPath.toStdString();
    dialog.FileName = "proposed.pal";

    // The answer has to be in place before Execute, which does not return until the dialog has
    // ended.
    FileDialogAnswer user(std::nullopt, {"a.pal", "B.PAL"});
    EXPECT_FALSE(dialog.Execute());

    ASSERT_TRUE(user.view.answered);
    EXPECT_EQ(user.view.title, "Pick");
    EXPECT_EQ(user.view.fileTypes, (QStringList{"Palette files (*.pal)", "Bitmaps", "All files"}));
    EXPECT_EQ(user.view.directory, firstPath);
    // The pattern *.PAL matches without regard to case, and the capital B sorts before the small
    // a.
    EXPECT_EQ(user.view.listed, (QStringList{"B.PAL", "a.pal"}));
    EXPECT_EQ(dialog.FileName, "proposed.pal");  // a cancel keeps it
}

TEST_F(OpenDialog, AnswersWithTheFullPathEvenOfAFileThatDoesNotExist) {
    TOpenDialog dialog(&owner);
    dialog.InitialDir = firstPath.toStdString();
    // A bare name is taken in InitialDir; a full path overrides it. The second round starts with
    // the first one's answer still in FileName.
    const struct {
        QString typed, chosen;
    } answers[] = {{"new.pal", firstPath + "/new.pal"},
                   {secondPath + "/elsewhere.pal", secondPath + "/elsewhere.pal"}};
    for (const auto& [typed, chosen] : answers) {
        FileDialogAnswer user(typed);
        ASSERT_TRUE(dialog.Execute()) << typed.toStdString();
        ASSERT_TRUE(user.view.answered) << typed.toStdString();
        EXPECT_EQ(dialog.FileName, chosen.toStdString());
    }
}

// After a file was chosen in one directory, a dialog without an InitialDir
// opens there again, unless the start-up option sends it to the current
// directory.
struct StartCase {
    const char* name;
    bool startInCurrentDirectory;
    bool expectCurrent;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class OpenDialogStart : public OpenDialog, public testing::WithParamInterface<StartCase> {};

TEST_P(OpenDialogStart, OpensWhereTheOptionSays) {
    const StartCase c = GetParam();
    Touch(firstPath + "/color1.pal");
    {
        // The block ends the first dialog and its answer before the second pair is made, so only
        // what is remembered beyond a dialog's life can affect the next one.
        TOpenDialog earlier(&owner);
        earlier.InitialDir = firstPath.toStdString();
        FileDialogAnswer user(QStringLiteral("color1.pal"));
        ASSERT_TRUE(earlier.Execute());
    }

    // The last used and the current directory now differ, so the directory shown tells which one
    // was taken.
    ASSERT_TRUE(QDir::setCurrent(secondPath));
    SetDialogsStartInCurrentDirectory(c.startInCurrentDirectory);
    TOpenDialog dialog(&owner);
    dialog.FileName = "color1.pal";
    FileDialogAnswer user(std::nullopt);
    EXPECT_FALSE(dialog.Execute());
    ASSERT_TRUE(user.view.answered);
    EXPECT_EQ(user.view.directory, c.expectCurrent ? secondPath : firstPath);
}

INSTANTIATE_TEST_SUITE_P(OpenDialog, OpenDialogStart,
                         testing::Values(StartCase{"OptionOn", true, true},
                                         StartCase{"OptionOff", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenDialog, AnOwnerDestroyedWhileTheDialogIsShownEndsItAsCancelled) {
    auto* doomed = new QWidget;
    // Both live on the heap: the timer deletes the owner, and the owner deletes the dialog as its
    // child. After Execute returns, only the QPointer may be looked at.
    auto* dialog = new TOpenDialog(doomed);
    QPointer<TOpenDialog> watch(dialog);
    QTimer poll;
    poll.setInterval(10);
    // The timer fires inside the event loop that Execute runs. It polls until the dialog is up,
    // and stops before the delete so that no later tick deletes the owner twice.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr) {
            poll.stop();
            delete doomed;
        }
    });
    poll.start();
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(watch.isNull());  // went with its owner
}

}  // namespace
