#pragma once

#include "data/Dialogs.h"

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
    QString openFileName(const QString& filter) override;
    QString saveFileName(const QString& filter, const QString& proposed = QString()) override;
};

// Installs the busy-cursor hook of the data layer (an override cursor while it works).
void installBusyCursor();

} // namespace zarvik
