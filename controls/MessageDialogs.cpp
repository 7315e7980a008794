#include "controls/MessageDialogs.h"

#include "data/Connection.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace zarvik {

namespace {

QString displayText(QString text) {
    // Texts keep the carriage returns they are given; the box shows them as plain line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Keeps a box open against Escape and the window manager's close request: only its buttons
// answer it. (Without an escape button of its own, a box would take its No button for one.)
class AnswerOnlyByButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return true;
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

int run(QMessageBox::Icon icon, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape) {
    QMessageBox box(icon, caption.isEmpty() ? applicationTitle() : caption, displayText(text),
                    buttons);
    AnswerOnlyByButtons guard;
    if (escape == QMessageBox::NoButton) {
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint) &
                           ~Qt::WindowCloseButtonHint);
        box.installEventFilter(&guard);
    } else {
        box.setEscapeButton(box.button(escape));
    }
    return box.exec();
}

// Reads a stored filter such as "excel|*.xlsx" or "*.xls||*.xlsx" into Qt's form.
QString qtFilter(const QString& filter) {
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts[i + 1].isEmpty() ? parts[i] : parts[i + 1];
        const QString label = parts[i].isEmpty() ? pattern : parts[i];
        out.append(QStringLiteral("%1 (%2)").arg(
            label, QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' '))));
    }
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out.append(QStringLiteral("%1 (%1)").arg(parts.last()));
    return out.join(QLatin1String(";;"));
}

} // namespace

void MessageDialogs::message(const QString& text) {
    run(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageDialogs::question(const QString& text, const QString& caption) {
    return run(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::NoButton) == QMessageBox::Yes;
}

bool MessageDialogs::confirm(const QString& text) {
    return run(QMessageBox::Question, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

bool MessageDialogs::okCancel(const QString& text) {
    return run(QMessageBox::Question, applicationTitle(), text,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

void MessageDialogs::error(const QString& text, const QString& caption) {
    run(QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageDialogs::information(const QString& text) {
    run(QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageDialogs::warning(const QString& text) {
    run(QMessageBox::Warning, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

QString MessageDialogs::openFileName(const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                        qtFilter(filter));
}

QString MessageDialogs::saveFileName(const QString& filter, const QString& proposed) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), proposed,
                                        qtFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void installBusyCursor() {
    BusyCursor::setHook([](bool busy) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

} // namespace zarvik
