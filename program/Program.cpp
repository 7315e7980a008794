#include "program/Program.h"

#include "controls/MessageDialogs.h"
#include "controls/Style.h"
#include "fonts/Fonts.h"
#include "program/Forms.h"
#include "program/Translations.h"

#include <QApplication>

namespace zarvik {

int runProgram(QApplication& app) {
    app.setApplicationName(applicationTitle());
    app.setQuitOnLastWindowClosed(false); // only the exit commands end the program
    static MessageDialogs messageDialogs;
    setDialogs(&messageDialogs);
    installBusyCursor();
    installQtTranslations(app);
    registerFonts();
    app.setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    applyVisualStyle(app);

    createForms();
    const int code = app.exec();
    destroyForms();
    return code;
}

} // namespace zarvik
