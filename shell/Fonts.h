#pragma once

#include <QFont>
#include <QString>

namespace zarvik {

// The Arabic faces are the narrowest of Debian's whose text pdftotext extracts, so labels sized
// for the Windows fonts keep to their boxes.
// The Windows font names the windows and documents use, each given one Linux family of its
// own with a definite Arabic companion:
//   Times New Roman    -> Liberation Serif + KacstBook
//   Traditional Arabic -> KacstBook (condensed to 90 %) + Liberation Serif
//   Simplified Arabic  -> KacstOffice + Liberation Sans
//   Arial              -> Liberation Sans + KacstOffice
//   Tahoma             -> Tahoma (Wine's, with Arabic) + DejaVu Sans
QStringList fontFamilies(const QString& windowsName);
QFont windowsFont(const QString& windowsName, qreal pointSize, bool bold = false);
// Registers the fonts that fontconfig does not list (Wine's Tahoma); call once at start.
void registerFonts();

} // namespace zarvik
