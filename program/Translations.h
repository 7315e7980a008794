#pragma once

class QCoreApplication;

namespace zarvik {

// Puts Qt's own standard dialogs (file, print, page setup dialogs, message box buttons) in
// Arabic: Qt's Arabic catalog from the `translations` folder beside the executable (the
// Windows package) or else from Qt's own translations folder, and the few texts of those
// dialogs that the catalog leaves in English. False when no catalog was found.
bool installQtTranslations(QCoreApplication& app);

} // namespace zarvik
