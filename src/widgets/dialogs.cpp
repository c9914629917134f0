/*
 * Answers the Dialogs interface with Qt's own message boxes and file dialogs. Each call is modal
 * and returns only once the operator has closed the box; the choosers give back one path, or
 * nullopt when cancelled or left without a selection.
 */
#include "widgets/dialogs.h"

#include "core/product.h"

#include <QFileDialog>
#include <QMessageBox>

namespace lirana {

namespace {
QString appTitle() { return QString::fromLatin1(kApplicationTitle); }

void box(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox b(icon, caption, text, QMessageBox::Ok, parent);
    b.exec();
}
} // namespace

void QtDialogs::message(QWidget *parent, const QString &text)
{
    box(parent, QMessageBox::NoIcon, appTitle(), text);
}

bool QtDialogs::question(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox b(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    b.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No, since No is its only button with a rejecting role.
    return b.exec() == QMessageBox::Yes;
}

void QtDialogs::errorReport(QWidget *parent, const QString &text)
{
    box(parent, QMessageBox::Critical, appTitle(), text);
}

std::optional<QString> QtDialogs::openPicture(QWidget *parent, const QString &startFolder,
                                              const QString &filter)
{
    QFileDialog d(parent, QString(), startFolder, filter);
    // AnyFile also accepts a typed name that does not exist, so the caller must be ready for a
    // path that cannot be opened.
    d.setFileMode(QFileDialog::AnyFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    QFileDialog d(parent, QString(), startFolder);
    d.setFileMode(QFileDialog::Directory);
    // Qt honours this option only in Directory mode, set just above.
    d.setOption(QFileDialog::ShowDirsOnly);
    d.setDefaultSuffix(QStringLiteral("mp4"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().constFirst();
}

} // namespace lirana
