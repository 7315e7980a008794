#pragma once

#include <QList>
#include <QQueue>
#include <QString>

namespace zarvik {

// Every message box, question, confirmation and file dialog of the program goes through this
// service, so tests can script the answers and read what was shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message: one OK button, no icon, the application's title as caption.
    virtual void message(const QString& text) = 0;
    // Question box: question icon, Yes and No, no other way out. True for Yes.
    virtual bool question(const QString& text, const QString& caption) = 0;
    // Confirmation dialog: confirmation icon, Yes and No. True for Yes.
    virtual bool confirm(const QString& text) = 0;
    // Confirmation with OK and Cancel. True for OK.
    virtual bool okCancel(const QString& text) = 0;
    // Error box: error icon, one OK button.
    virtual void error(const QString& text, const QString& caption = QString()) = 0;
    // Information box: information icon, one OK button.
    virtual void information(const QString& text) = 0;
    // Warning box: warning icon, one OK button, the application's title as caption.
    virtual void warning(const QString& text) { message(text); }
    // File dialogs; an empty text when the user cancels. The open dialog starts on the entry of
    // the filter whose pattern is selectedFilter (the first entry when it is empty or absent),
    // in folder when one is given (else where file dialogs open by default).
    virtual QString openFileName(const QString& filter, const QString& selectedFilter = QString(),
                                 const QString& folder = QString()) = 0;
    virtual QString saveFileName(const QString& filter, const QString& proposed = QString()) = 0;
};

Dialogs& dialogs();
void setDialogs(Dialogs* service); // not owned; nullptr restores the default

// The application's default error box for an error that escaped a handler: its text, with a
// full stop appended when the last character comes after the full stop in code order.
void reportError(const QString& text);
QString errorBoxText(const QString& text);

// The executable's file name up to its first dot, every character after the first in lower case.
QString applicationTitle();

// A scripted stand-in: answers from queues, records every box.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "message", "question", "confirm", "okCancel", "error", "information",
                      // "warning", "open", "save"
        QString text;
        QString caption; // for "open": the filter entry the dialog starts on
    };
    QList<Shown> shown;
    QQueue<bool> answers; // for question, confirm and okCancel
    bool defaultAnswer = false;
    QQueue<QString> fileNames; // for the file dialogs; empty queue means cancel
    QStringList openFolders;   // the folder each open dialog started in (empty: the default)

    void message(const QString& text) override {
        shown.append({"message", text, applicationTitle()});
    }
    bool question(const QString& text, const QString& caption) override {
        shown.append({"question", text, caption});
        return next();
    }
    bool confirm(const QString& text) override {
        shown.append({"confirm", text, {}});
        return next();
    }
    bool okCancel(const QString& text) override {
        shown.append({"okCancel", text, {}});
        return next();
    }
    void error(const QString& text, const QString& caption) override {
        shown.append({"error", text, caption});
    }
    void information(const QString& text) override { shown.append({"information", text, {}}); }
    void warning(const QString& text) override { shown.append({"warning", text, {}}); }
    QString openFileName(const QString& filter, const QString& selectedFilter = QString(),
                         const QString& folder = QString()) override {
        shown.append({"open", filter, selectedFilter});
        openFolders.append(folder);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(const QString& filter, const QString& proposed = QString()) override {
        shown.append({"save", filter, proposed});
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QStringList texts(const QString& kind = QString()) const {
        QStringList out;
        for (const Shown& s : shown)
            if (kind.isEmpty() || s.kind == kind)
                out.append(s.text);
        return out;
    }

private:
    bool next() { return answers.isEmpty() ? defaultAnswer : answers.dequeue(); }
};

} // namespace zarvik
