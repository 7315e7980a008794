#pragma once

#include <QString>

namespace zarvik {

class TForm1;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm11;

// The program-wide references to the one instance of each window.
extern TForm8* Form8;   // splash
extern TForm1* Form1;   // main menu
extern TForm3* Form3;   // register
extern TForm4* Form4;   // record form
extern TForm5* Form5;   // categories
extern TForm6* Form6;   // settings
extern TForm7* Form7;   // establishment
extern TForm9* Form9;   // receiving establishments
extern TForm10* Form10; // about
extern TForm11* Form11; // digitization

// Creates the windows and the data module once, in their order: splash (shown at once), main
// menu, data module, register, record form, categories, settings, establishment, receiving
// establishments, about, digitization. programDir: the executable's folder (tests give their
// own). An error in a window's creation is reported and creation goes on.
void createForms(const QString& programDir = QString());
// Shows document 1 to 6 (frxReport1 to frxReport6) in the modal preview and returns when it
// closes. range: -1 leaves the row ranges as they are; otherwise the range of the binding the
// document walks (frxDBDataset4 for document 5, frxDBDataset5 for document 6) is set first.
void printDocument(int document, int range = -1);
// Destroys every window and the data module (the connection closes; pending rows are dropped).
void destroyForms();

} // namespace zarvik
