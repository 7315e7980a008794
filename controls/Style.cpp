#include "controls/Style.h"

#include "data/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

static void initControlsResources() {
    Q_INIT_RESOURCE(controls);
}

namespace zarvik {

bool applyVisualStyle(QApplication& app, const char* resource) {
    initControlsResources();
    QFile sheet(QString::fromLatin1(resource));
    if (!sheet.open(QIODevice::ReadOnly)) {
        dialogs().error(QStringLiteral("Style 'Iceberg Classico' not found: %1")
                            .arg(QString::fromLatin1(resource)));
        return false;
    }
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // The style's highlight, for the texts drawn in the highlight colour.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xb8));
    app.setPalette(palette);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

} // namespace zarvik
