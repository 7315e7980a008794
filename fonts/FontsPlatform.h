#pragma once

#include <QString>

namespace zarvik {

// What the system itself offers of the Windows faces; one source file per system.

// Loads the faces the program brings along beyond the system's own. Called once at start.
void registerPlatformFonts();
// Whether the system has the Windows face itself, which is then used as it is; otherwise its
// Debian stand-in takes its place.
bool systemHasFace(const QString& windowsName);

} // namespace zarvik
