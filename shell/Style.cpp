/*
 * Loads a style sheet from the shell's compiled-in resources and applies it to the whole
 * application over the Fusion style.
 */
#include "shell/Style.h"

#include "shell/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

// Q_INIT_RESOURCE must be invoked outside any namespace, hence this file-scope wrapper.
static void initShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace zarvik {

bool applyVisualStyle(QApplication& app, const char* resource) {
    initShellResources();
    QFile sheet(QString::fromLatin1(resource));
    // If the sheet cannot be opened, an error is shown and neither the style nor the sheet is
    // changed.
    if (!sheet.open(QIODevice::ReadOnly)) {
        dialogs().error(QStringLiteral("Style 'Iceberg Classico' not found: %1")
                            .arg(QString::fromLatin1(resource)));
        return false;
    }
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

} // namespace zarvik
