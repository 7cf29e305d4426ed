// Answers the program's modal file dialog from inside a test, without
// blocking: a polling timer finds the dialog, records what it shows and
// answers it.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <ostream>

// Readable failure messages for Qt strings and string lists.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// What the dialog showed when it was answered.
struct FileDialogView {
    bool answered = false;
    QString title;
    QStringList fileTypes;  // the descriptions in the file-type list
    QString directory;      // canonical path
    QString proposedName;   // the file-name box
    QStringList listed;     // names listed in the directory view
};

// Answers the next file dialog: once it is the active modal window, its
// file-name box has focus and its directory view lists every name in
// `waitFor`, it types `answer` and accepts, or cancels when there is no
// answer. A dialog that is not ready within the time limit is rejected, so
// that a mistake fails the test (view.answered stays false) instead of
// hanging it.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::optional<QString> answer, QStringList waitFor = {})
        : answer_(std::move(answer)), waitFor_(std::move(waitFor)) {
        clock_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    FileDialogView view;

private:
    static constexpr qint64 TimeLimitMs = 10000;

    static QStringList Listed(QFileDialog* dialog) {
        QStringList names;
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (list == nullptr || list->model() == nullptr) return names;
        const QAbstractItemModel* model = list->model();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
        return names;
    }

    bool Ready(QFileDialog* dialog, QLineEdit* nameBox) const {
        if (!dialog->isActiveWindow() || nameBox == nullptr || !nameBox->hasFocus()) return false;
        const QStringList listed = Listed(dialog);
        for (const QString& name : waitFor_) {
            if (!listed.contains(name)) return false;
        }
        return true;
    }

    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* nameBox = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        const bool ready = dialog != nullptr && Ready(dialog, nameBox);
        if (!ready && clock_.elapsed() <= TimeLimitMs) return;
        timer_.stop();
        if (!ready) {
            // Record what there is, for the failure message, and give up.
            if (dialog != nullptr) Record(dialog, nameBox);
            if (auto* stuck = qobject_cast<QDialog*>(modal)) stuck->reject();
            return;
        }
        view.answered = true;
        Record(dialog, nameBox);
        if (answer_) {
            nameBox->setText(*answer_);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    }

    void Record(QFileDialog* dialog, QLineEdit* nameBox) {
        view.title = dialog->windowTitle();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i) view.fileTypes << types->itemText(i);
        }
        view.directory = dialog->directory().canonicalPath();
        if (nameBox != nullptr) view.proposedName = nameBox->text();
        view.listed = Listed(dialog);
        view.listed.sort();
    }

    std::optional<QString> answer_;
    QStringList waitFor_;
    QElapsedTimer clock_;
    QTimer timer_;
};
