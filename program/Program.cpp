/*
 * Starts the program: it sets the application name, dialogs, cursor, Arabic translations, fonts
 * and style. It then claims the database lock before it removes leftovers or creates any window,
 * and runs the event loop between createForms() and destroyForms().
 */
#include "program/Program.h"

#include "controls/MessageDialogs.h"
#include "controls/Style.h"
#include "data/DatabaseLocation.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"
#include "maintenance/FileWork.h"
#include "program/Forms.h"
#include "program/InstanceLock.h"
#include "program/Translations.h"

#include <QApplication>

namespace zarvik {

bool claimDatabase(InstanceLock& lock) {
    // Only HeldElsewhere stops the start; Acquired and Unavailable both return true.
    if (lock.acquire() != InstanceLock::Result::HeldElsewhere)
        return true;
    dialogs().message(QStringLiteral("البرنامج مفتوح مسبقًا على قاعدة البيانات هذه: لا يمكن "
                                     "تشغيل نسخة ثانية منه في الوقت نفسه"));
    return false;
}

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

    // One running program per database file; the lock is held until the process ends.
    const DatabaseLocation place = DatabaseLocation::resolve(Tdm::programFolder(QString()));
    // The lock is static, so it outlives this function's return and is freed only when static
    // objects are destroyed at exit.
    static InstanceLock lock(place.databasePath());
    if (!claimDatabase(lock))
        return 0;
    // Reached only after the claim, so a start turned away by another running program leaves the
    // folder untouched.
    filework::removeLeftovers(place.folder());
    createForms();
    const int code = app.exec();
    destroyForms();
    return code;
}

} // namespace zarvik
