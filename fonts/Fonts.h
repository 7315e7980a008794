#pragma once

#include <QFont>
#include <QString>

namespace zarvik {

enum class FontUse { Window, Print };

// The Windows font names the windows and documents use. Where the system has the face (Windows)
// it is used first for the windows; otherwise each is given one Linux family of its own with a
// definite Arabic companion:
//   Windows name          Latin (windows)   Arabic in windows   On paper: Latin, Arabic
//   Times New Roman       Liberation Serif  KacstBook           Liberation Serif, Zarvik Naskh
//   Traditional Arabic    Liberation Serif  KacstBook (90 %)    Zarvik Naskh, its own Latin
//   Simplified Arabic     Liberation Sans   KacstOffice         Zarvik Naskh, its own Latin
//   Arial                 Liberation Sans   KacstOffice         Liberation Sans, Zarvik Naskh
//   Tahoma                Tahoma (Wine's, with Arabic) + DejaVu Sans, in both
// On paper, Zarvik Naskh is SIL's Scheherazade (a Naskh face, with its own bold, Latin letters
// and digits), renamed and given the presentation-form code points of its contextual glyphs
// at build time, so that its text survives in a PDF (pdftotext finds every word, lam-alef
// included). It is the narrowest of the free Naskh faces measured against the documents' boxes;
// the report engine condenses a box's text where it would still not fit. The windows keep the
// narrower Kacst faces, so that captions sized for the Windows fonts fit their buttons.
QStringList fontFamilies(const QString& windowsName, FontUse use = FontUse::Window);
// A font for the windows.
QFont windowsFont(const QString& windowsName, qreal pointSize, bool bold = false);
// A font for printed documents.
QFont printFont(const QString& windowsName, qreal pointSize, bool bold = false);
// How far apart printed lines of a face stand, as a share of its stand-in's own line height.
// The Naskh face reserves room above and below its letters (1.69 em) that Simplified and
// Traditional Arabic do not, so a paragraph sized for three lines of the original would show
// fewer.
qreal lineSpacingFactor(const QString& windowsName);
// Registers the faces the program brings along (on Debian Wine's Tahoma, which fontconfig does not
// list; on Windows the stand-ins in the `fonts` folder beside the executable); call once at start.
void registerFonts();

} // namespace zarvik
