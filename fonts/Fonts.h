#pragma once

#include <QFont>
#include <QString>

namespace zarvik {

enum class FontUse { Window, Print };

// The Windows font names the windows and documents use. Where the system has the face (Windows)
// it is used first; otherwise each is given one Linux family of its own with a definite Arabic
// companion:
//   Windows name          Latin             Arabic in windows   Arabic on paper
//   Times New Roman       Liberation Serif  KacstBook           Noto Sans Arabic
//   Traditional Arabic    Liberation Serif  KacstBook (90 %)    Noto Sans Arabic
//   Simplified Arabic     Liberation Sans   KacstOffice         Noto Sans Arabic
//   Arial                 Liberation Sans   KacstOffice         Noto Sans Arabic
//   Tahoma                Tahoma (Wine's, with Arabic) + DejaVu Sans, in both
// On paper, Noto Sans Arabic has a real bold, joins its letters without gaps, and its text
// survives in a PDF (pdftotext finds every word, lam-alef included). It runs wider than the
// Windows faces; the report engine condenses a box's text where it would not fit. The windows
// keep the narrower Kacst faces, so that captions sized for the Windows fonts fit their buttons.
QStringList fontFamilies(const QString& windowsName, FontUse use = FontUse::Window);
// A font for the windows.
QFont windowsFont(const QString& windowsName, qreal pointSize, bool bold = false);
// A font for printed documents.
QFont printFont(const QString& windowsName, qreal pointSize, bool bold = false);
// How far apart printed lines of a face stand, as a share of its stand-in's own line height.
// Noto Sans Arabic reserves room above and below its letters (2.1 em) that Simplified and
// Traditional Arabic do not, so a paragraph sized for three lines of the original would show
// fewer.
qreal lineSpacingFactor(const QString& windowsName);
// Registers the faces the program brings along (on Debian Wine's Tahoma, which fontconfig does not
// list; on Windows the stand-ins in the `fonts` folder beside the executable); call once at start.
void registerFonts();

} // namespace zarvik
