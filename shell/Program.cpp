/*
 * Starts the program in right-to-left layout with Qt's own Arabic strings, installs the message
 * dialogs and the busy cursor, opens the data module, and runs the event loop behind a plain title
 * window.
 */
#include "shell/Program.h"

#include "data/Tdm.h"
#include "shell/MessageDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>

namespace zarvik {

int runProgram(QApplication& app) {
    app.setLayoutDirection(Qt::RightToLeft);
    // Owned by the application; installed only if the Arabic qtbase file loads from Qt's
    // translations path.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    // Static, so it outlives the event loop that uses it.
    static MessageDialogs messageDialogs;
    setDialogs(&messageDialogs);
    installBusyCursor();

    dm = new Tdm(QString(), &app);

    QLabel home(QStringLiteral("برنامج تسيير منحة 5000 دج"));
    home.setWindowTitle(applicationTitle());
    home.setAlignment(Qt::AlignCenter);
    home.resize(400, 200);
    home.show();
    return app.exec();
}

} // namespace zarvik
