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
// How far apart printed lines of a face stand, as a share of its stand-in's own line height.
// The Kacst faces reserve room above and below their letters that Simplified and Traditional
// Arabic do not, so a paragraph sized for three lines of the original would show only two and a
// sliver, and a label in a box one line high would lose the tails of its letters.
qreal lineSpacingFactor(const QString& windowsName);
// Registers the fonts that fontconfig does not list (Wine's Tahoma); call once at start.
void registerFonts();

} // namespace zarvik
