// The application's open panel: one existing folder, no files, the prompt on the accept button,
// and the chosen folder's bytes handed back (none when cancelled).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include "App/FileDialogFolderChooser.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

TEST(FileDialogFolderChooser, ConfiguresAFolderOnlyPanel) {
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    QFileDialog dialog;
    FileDialogFolderChooser::configure(dialog, start, "Scan Folder");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Scan Folder");
    EXPECT_EQ(dialog.directory().absolutePath(), QFile::decodeName(QByteArray::fromStdString(start)));
}

// Answers the next modal panel: accepts it with `folder`, or rejects it when `folder` is empty.
void answerPanel(const QString& folder) {
    QTimer::singleShot(0, [folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no open panel";
            return;
        }
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(folder);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the selection
    });
}

TEST(FileDialogFolderChooser, ReturnsTheChosenFolderOrNothing) {
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    const std::string chosen = temp.mkdirs("Start/Projects");
    FileDialogFolderChooser chooser;

    answerPanel(QFile::decodeName(QByteArray::fromStdString(chosen)));
    EXPECT_EQ(chooser.chooseFolder(start, "Scan Folder"), chosen);

    answerPanel(QString());
    EXPECT_EQ(chooser.chooseFolder(start, "Scan Folder"), std::nullopt);
}

}  // namespace
