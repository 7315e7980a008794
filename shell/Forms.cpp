/*
 * Creates every program window and the data and report modules in a fixed order, keeping each in a
 * global pointer, and deletes them again with the windows first and the data module last.
 */
#include "shell/Forms.h"

#include "data/Tdm.h"
#include "digitization/TForm11.h"
#include "record/TForm4.h"
#include "reference/ReferenceWindows.h"
#include "register/TForm3.h"
#include "reports/Reports.h"
#include "shell/Dialogs.h"
#include "shell/ShellWindows.h"
#include "shell/WindowKit.h"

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
// FormCreate is called only for types that declare it, and it runs under guarded after the global
// pointer is already set.
template <typename T> void create(T*& ref) {
    ref = new T();
    if constexpr (requires(T t) { t.FormCreate(); })
        guarded([ref] { ref->FormCreate(); });
}
} // namespace

// The splash is shown before anything else; the data module and the report components are made
// after the main menu but before Form3 and every window after it.
void createForms(const QString& programDir) {
    create(Form8);
    Form8->show();
    create(Form1);
    dm = new Tdm(programDir);
    rp = new ReportComponents(*dm);
    create(Form3);
    create(Form4);
    create(Form5);
    create(Form6);
    create(Form7);
    create(Form9);
    create(Form10);
    create(Form11);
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
    // The report components go before the data module, since their bindings point at the module's
    // data sets.
    delete rp;
    rp = nullptr;
    delete dm;
    dm = nullptr;
}

} // namespace zarvik
