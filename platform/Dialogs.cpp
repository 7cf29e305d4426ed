#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>

namespace {

bool startInCurrentDirectory = false;

// "Description|*.a;*.b|..." becomes Qt's "Description (*.a *.b)" entries.
// The dialog is told to hide the pattern details, so the list shows each
// description exactly as written even when it names patterns itself.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList nameFilters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        if (patterns.isEmpty()) continue;
        nameFilters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return nameFilters;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* Owner) : TObject(Owner) {}

TOpenDialog::~TOpenDialog() = default;

TComponent* TOpenDialog::Owner() const { return qobject_cast<TComponent*>(parent()); }

bool TOpenDialog::Execute() {
    QString directory = QFile::decodeName(InitialDir.c_str());
    if (directory.isEmpty() && startInCurrentDirectory) directory = QDir::currentPath();

    // On the heap and watched: the owner may be destroyed while the dialog
    // runs its own event loop, and with it the Qt dialog and this object.
    QPointer<TOpenDialog> self(this);
    QPointer<QFileDialog> dialog = new QFileDialog(Owner(), QString::fromStdString(Title), directory);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is a valid answer.
    dialog->setFileMode(QFileDialog::AnyFile);
    // File names here are case-sensitive, but a filter written as "*.PAL"
    // means palette files in any case, as it did where such filters began.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setNameFilters(NameFilters(Filter));
    if (!FileName.empty()) dialog->selectFile(QFile::decodeName(FileName.c_str()));

    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
    delete dialog.data();
    if (!self || !accepted || chosen.isEmpty()) return false;
    FileName = QFile::encodeName(chosen.first()).toStdString();
    return true;
}

void SetDialogsStartInCurrentDirectory(bool on) { startInCurrentDirectory = on; }

bool DialogsStartInCurrentDirectory() { return startInCurrentDirectory; }
