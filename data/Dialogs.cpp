/*
 * Hands out the dialog service in force: the one installed with setDialogs, or a console fallback
 * that writes every text to the warning stream and answers as if the user declined.
 */
#include "data/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zarvik {

namespace {

// Without a window layer (tools, core tests) boxes go to the standard error stream.
class ConsoleDialogs : public Dialogs {
public:
    void message(const QString& text) override { qWarning("%s", qPrintable(text)); }
    bool question(const QString& text, const QString&) override {
        qWarning("%s", qPrintable(text));
        // No one is there to answer, so every Yes/No or OK/Cancel box counts as No or Cancel, and
        // the file dialogs count as cancelled.
        return false;
    }
    bool confirm(const QString& text) override { return question(text, {}); }
    bool okCancel(const QString& text) override { return question(text, {}); }
    void error(const QString& text, const QString&) override { qWarning("%s", qPrintable(text)); }
    void information(const QString& text) override { qWarning("%s", qPrintable(text)); }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&) override { return {}; }
};

Dialogs* current = nullptr;

} // namespace

Dialogs& dialogs() {
    static ConsoleDialogs console;
    return current ? *current : console;
}

void setDialogs(Dialogs* service) {
    current = service;
}

QString errorBoxText(const QString& text) {
    // Example: "Disk full" ends in 'l', which comes after '.', so it becomes "Disk full."; "Done!"
    // is kept as it is because '!' comes before '.'.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void reportError(const QString& text) {
    dialogs().error(errorBoxText(text));
}

QString applicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Zarvik");
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // Only the later characters are lowered: "ZARVIK.bin" gives "Zarvik", while "zarvik" keeps its
    // lower-case first letter.
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

} // namespace zarvik
