/*
 * Builds the program's windows, data module, report components and maintenance commands at start,
 * connects the windows to one another, and tears them all down at the end. createForms creates the
 * splash and the home window first, then the data module, the reports and maintenance, which all
 * hang on the data module, then the remaining windows, and wires them last. Each request signal
 * either shows a window or runs a maintenance or print command through guarded. destroyForms
 * deletes the windows before maintenance, the reports and the data module, and resets every global
 * pointer to null.
 */
#include "program/Forms.h"

#include "controls/WindowKit.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "digitization/TForm11.h"
#include "maintenance/Maintenance.h"
#include "record/TForm4.h"
#include "reference/ReferenceWindows.h"
#include "register/TForm3.h"
#include "reports/Reports.h"
#include "shell/ShellWindows.h"

namespace zarvik {

TForm8* Form8 = nullptr;
TForm1* Form1 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;
TForm7* Form7 = nullptr;
TForm9* Form9 = nullptr;
TForm10* Form10 = nullptr;
TForm11* Form11 = nullptr;

namespace {
// Stores the new window in its global pointer before FormCreate runs, so code reached from
// FormCreate already finds it there. FormCreate is called through guarded, and only for types that
// have one.
template <typename T> void create(T*& ref) {
    ref = new T();
    if constexpr (requires(T t) { t.FormCreate(); })
        guarded([ref] { ref->FormCreate(); });
}
} // namespace

// Shows one of the six reports, numbered from 1. It does nothing when the report components do not
// exist yet or the number is outside 1 to 6.
void printDocument(int document, int range) {
    if (!rp)
        return;
    ReportDocument* const documents[] = {&rp->frxReport1, &rp->frxReport2, &rp->frxReport3,
                                         &rp->frxReport4, &rp->frxReport5, &rp->frxReport6};
    if (document < 1 || document > 6)
        return;
    // A negative range leaves the data sets as they are. A range of zero or more reaches only
    // documents 5 and 6: document 6 with range 2 sets frxDBDataset5's range to Range(2), then
    // shows frxReport6.
    if (range >= 0) {
        const auto r = ReportBinding::Range(range);
        if (document == 5)
            rp->frxDBDataset4->range = r;
        else if (document == 6)
            rp->frxDBDataset5->range = r;
    }
    // Document numbers start at 1, the array at 0.
    rp->ShowReport(*documents[document - 1]);
}

namespace {

// One window acts on another only through the signals connected here.
void wireForms() {
    QObject::connect(Form1, &TForm1::registerRequested, Form3, [] { showWindow(Form3); });
    QObject::connect(Form1, &TForm1::aboutRequested, Form10, [] { showWindow(Form10); });
    QObject::connect(Form1, &TForm1::settingsRequested, Form6, [] { showWindow(Form6); });
    QObject::connect(Form6, &TForm6::establishmentRequested, Form7, [] { showWindow(Form7); });
    QObject::connect(Form6, &TForm6::categoriesRequested, Form5, [] { showWindow(Form5); });
    QObject::connect(Form6, &TForm6::receivingRequested, Form9, [] { showWindow(Form9); });
    QObject::connect(Form6, &TForm6::homeRequested, Form1, [] { showWindow(Form1); });
    QObject::connect(Form3, &TForm3::homeRequested, Form1, [] { showWindow(Form1); });
    QObject::connect(Form3, &TForm3::digitizationRequested, Form11, [] { showWindow(Form11); });
    // A document that cannot be prepared is reported here; the command that asked for it then
    // carries on as after a closed preview.
    QObject::connect(Form3, &TForm3::printRequested, Form3, [](int document, int range) {
        guarded([=] { printDocument(document, range); });
    });
    QObject::connect(Form3, &TForm3::recordFormRequested, Form4, [] {
        showWindow(Form4);
        Form4->setAddEnabled(false); // Add waits for a confirm
    });
    QObject::connect(Form3, &TForm3::newRecordStarted, Form4, [](bool focusFileNumber) {
        if (focusFileNumber)
            Form4->focusFileNumber();
        Form4->emptyEntries();
        Form4->setAccountSwitch(true);
    });
    QObject::connect(Form3, &TForm3::categoriesRequested, Form5, [] { showWindow(Form5); });
    QObject::connect(Form3, &TForm3::receivingRequested, Form9, [] { showWindow(Form9); });
    QObject::connect(Form3, &TForm3::establishmentRequested, Form7, [] { showWindow(Form7); });
    QObject::connect(Form3, &TForm3::aboutRequested, Form10, [] { showWindow(Form10); });
    // Maintenance is the context object, so these connections end when maintenance is deleted.
    QObject::connect(Form3, &TForm3::backupRequested, maintenance,
                     [] { guarded([] { maintenance->N16Click(); }); });
    QObject::connect(Form3, &TForm3::restoreRequested, maintenance,
                     [] { guarded([] { maintenance->N17Click(); }); });
    QObject::connect(Form3, &TForm3::emptyRequested, maintenance,
                     [] { guarded([] { maintenance->N19Click(); }); });
    QObject::connect(Form11, &TForm11::settingsRequested, Form6, [] { showWindow(Form6); });
    QObject::connect(Form4, &TForm4::categoriesRequested, Form5, [] { showWindow(Form5); });
    QObject::connect(Form4, &TForm4::receivingRequested, Form9, [] { showWindow(Form9); });
    QObject::connect(Form4, &TForm4::printRequested, Form4, [](int document, int range) {
        guarded([=] { printDocument(document, range); });
    });
    QObject::connect(Form4, &TForm4::closed, Form3, &TForm3::recordFormClosed);
}

} // namespace

void createForms(const QString& programDir) {
    create(Form8);
    // The splash is on screen before the data module and the other windows are built.
    Form8->show();
    create(Form1);
    // Connected at once: the splash's timer goes on ticking while a start-up box below is open,
    // and may hand over before the other windows exist.
    QObject::connect(Form8, &TForm8::handedOver, Form1, [] { showWindow(Form1); });
    // Reports and maintenance take the data module by reference, so it must exist before them.
    dm = new Tdm(programDir);
    rp = new ReportComponents(*dm);
    maintenance = new Maintenance(*dm);
    // A safety copy of the database when it changed since the last one, on a worker thread.
    maintenance->startSafetyCopy();
    // The remaining windows and wireForms come after maintenance: connect fails on a null sender
    // or receiver, so every object it wires must exist first.
    create(Form3);
    create(Form4);
    create(Form5);
    create(Form6);
    create(Form7);
    create(Form9);
    create(Form10);
    create(Form11);
    wireForms();
}

void destroyForms() {
    // Windows first (they hold links to the data sets), the data module last.
    delete Form11;
    delete Form10;
    delete Form9;
    delete Form7;
    delete Form6;
    delete Form5;
    delete Form4;
    delete Form3;
    delete Form1;
    delete Form8;
    // Nulled so that checks such as printDocument's test of rp see the objects as gone.
    Form11 = nullptr;
    Form10 = nullptr;
    Form9 = nullptr;
    Form7 = nullptr;
    Form6 = nullptr;
    Form5 = nullptr;
    Form4 = nullptr;
    Form3 = nullptr;
    Form1 = nullptr;
    Form8 = nullptr;
    // Deleted before the data module it holds by reference; its destructor stops a safety copy
    // still running on the database.
    delete maintenance;
    maintenance = nullptr;
    delete rp;
    rp = nullptr;
    delete dm;
    dm = nullptr;
}

} // namespace zarvik
