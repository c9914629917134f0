#pragma once
// The program's modal boxes and choosers, behind one seam so tests answer them.

#include <QString>
#include <optional>

class QWidget;

namespace lirana {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain box: caption "LIRANA", the text, one OK button, no icon.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // Yes/No box with the question icon; Yes is the default. True on Yes.
    virtual bool question(QWidget *parent, const QString &text, const QString &caption) = 0;
    // Default error report: caption "LIRANA", error icon, OK. The text is final.
    virtual void errorReport(QWidget *parent, const QString &text) = 0;
    // Open-file dialog; filter in Qt's form ("Imagen (*.jpg *.bmp)").
    virtual std::optional<QString> openPicture(QWidget *parent, const QString &startFolder,
                                               const QString &filter) = 0;
    // Folder picker opening in startFolder.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &startFolder) = 0;
};

// The real boxes and dialogs.
class QtDialogs : public Dialogs {
public:
    void message(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text, const QString &caption) override;
    void errorReport(QWidget *parent, const QString &text) override;
    std::optional<QString> openPicture(QWidget *parent, const QString &startFolder,
                                       const QString &filter) override;
    std::optional<QString> chooseFolder(QWidget *parent, const QString &startFolder) override;
};

} // namespace lirana
