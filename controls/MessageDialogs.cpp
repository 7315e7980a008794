#include "controls/MessageDialogs.h"

#include "data/Connection.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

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
    widenForTitle(box);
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

// One entry of a stored filter: its label and its patterns ("*.xls;*.xlsx").
struct FilterEntry {
    QString label;
    QString pattern;
    QString qtForm() const {
        return QStringLiteral("%1 (%2)").arg(
            label, QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
};

// Reads a stored filter such as "excel|*.xlsx" or "*.xls||*.xlsx" into its entries.
QList<FilterEntry> filterEntries(const QString& filter) {
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<FilterEntry> out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts[i + 1].isEmpty() ? parts[i] : parts[i + 1];
        out.append({parts[i].isEmpty() ? pattern : parts[i], pattern});
    }
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out.append({parts.last(), parts.last()});
    return out;
}

// Draws a combo box's text in the box's own direction. (Qt's painter takes the application's,
// whatever the widget's.)
class LabelInItsDirection : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element != CE_ComboBoxLabel) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setLayoutDirection(option->direction);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->restore();
    }
};

// Qt's own file dialog takes the window's right-to-left direction for its folder path, its
// file name and its file types too, which then read mirrored ("tmp/x/" for "/tmp/x"). Those
// read left to right; the rest of the dialog stays right to left. (A native dialog has none of
// these widgets.)
void pathsLeftToRight(QFileDialog& dialog) {
    auto* style = new LabelInItsDirection;
    style->setParent(&dialog);
    for (const char* name : {"lookInCombo", "fileNameEdit", "fileTypeCombo"}) {
        auto* w = dialog.findChild<QWidget*>(QLatin1String(name));
        if (!w)
            continue;
        w->setLayoutDirection(Qt::LeftToRight);
        if (qobject_cast<QComboBox*>(w))
            w->setStyle(style);
    }
}

QString qtFilter(const QString& filter) {
    QStringList out;
    for (const FilterEntry& e : filterEntries(filter))
        out.append(e.qtForm());
    return out.join(QLatin1String(";;"));
}

} // namespace

int titleBarWidth(const QWidget& window) {
    // The window manager sets the title in a bold face, beside the window's picture and its
    // buttons (close, and often minimize and maximize): room for both sides.
    QFont bold = window.font();
    bold.setBold(true);
    const int kPictureAndButtons = 150;
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + kPictureAndButtons;
}

void widenForTitle(QMessageBox& box) {
    // A box sized for a short text alone ("رقم العقد غير صالح.") is narrower than its title bar
    // needs, and the window manager cuts the title to "Z…". A spacer across the bottom of the
    // box's grid holds it at least as wide as its whole title needs.
    const int kNarrowest = 260;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(std::max(titleBarWidth(box), kNarrowest), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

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

std::unique_ptr<QFileDialog> makeOpenDialog(const QString& filter, const QString& selectedFilter) {
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    pathsLeftToRight(*dialog);
    const QList<FilterEntry> entries = filterEntries(filter);
    QStringList names;
    for (const FilterEntry& e : entries)
        names.append(e.qtForm());
    if (!names.isEmpty())
        dialog->setNameFilters(names);
    // The entry that shows the files the command takes, whatever its place in the list.
    for (const FilterEntry& e : entries) {
        if (!selectedFilter.isEmpty() &&
            e.pattern.split(QLatin1Char(';')).contains(selectedFilter, Qt::CaseInsensitive)) {
            dialog->selectNameFilter(e.qtForm());
            break;
        }
    }
    return dialog;
}

QString MessageDialogs::openFileName(const QString& filter, const QString& selectedFilter,
                                     const QString& folder) {
    const std::unique_ptr<QFileDialog> dialog = makeOpenDialog(filter, selectedFilter);
    if (!folder.isEmpty())
        dialog->setDirectory(folder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

QString MessageDialogs::saveFileName(const QString& filter, const QString& proposed) {
    QFileDialog dialog(QApplication::activeWindow(), QString(), QString(), qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    pathsLeftToRight(dialog);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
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
