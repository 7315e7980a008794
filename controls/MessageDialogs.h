#pragma once

#include "data/Dialogs.h"

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace zarvik {

// The dialogs service with real Qt message boxes and file dialogs.
class MessageDialogs : public Dialogs {
public:
    void message(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    bool confirm(const QString& text) override;
    bool okCancel(const QString& text) override;
    void error(const QString& text, const QString& caption) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    QString openFileName(const QString& filter, const QString& selectedFilter = QString(),
                         const QString& folder = QString()) override;
    QString saveFileName(const QString& filter, const QString& proposed = QString()) override;
};

// The open dialog the service shows: a stored filter ("*.xls||*.xlsx", "excel|*.xlsx") as its
// list of name filters, started on the entry whose pattern is selectedFilter.
std::unique_ptr<QFileDialog> makeOpenDialog(const QString& filter, const QString& selectedFilter);

// The width a window's title bar needs to show its whole title, and the widening of a message
// box to at least that width (a short text alone would make the box too narrow for its title).
int titleBarWidth(const QWidget& window);
void widenForTitle(QMessageBox& box);

// Installs the busy-cursor hook of the data layer (an override cursor while it works).
void installBusyCursor();

} // namespace zarvik
