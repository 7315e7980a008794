// Renders every window to a PNG, headless, over a small sample database.
// Usage: zarvik-snapshots OUTDIR   (run with QT_QPA_PLATFORM=offscreen)
#include "controls/PreviewWindow.h"
#include "controls/Style.h"
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "digitization/TForm11.h"
#include "fonts/Fonts.h"
#include "program/Forms.h"
#include "record/TForm4.h"
#include "reference/ReferenceWindows.h"
#include "register/TForm3.h"
#include "reports/Reports.h"
#include "shell/ShellWindows.h"
#include "tools/DatabaseFile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace zarvik;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarvik-snapshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    createDatabaseFile(dir.filePath("DB5000.db"), password::configured());
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath("DB5000.db").toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "INSERT INTO Categorie VALUES (1,'يتيم'),(2,'معوز');"
                 "INSERT INTO etablis VALUES (1,'مدرسة ابن باديس');"
                 "INSERT INTO INFO VALUES (12345,'مديرية التربية لولاية الجزائر','مدرسة النور "
                 "الابتدائية','2025/2026',"
                 "'الجزائر ','باب الوادي',0,'باب الوادي');"
                 "INSERT INTO rakmana (ideleve,nom,prenom,dateN) VALUES ('1234567890123456','بن "
                 "علي','محمد','05/03/2014');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    ScriptedDialogs dialogs;
    setDialogs(&dialogs);
    registerFonts();
    app.setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    applyVisualStyle(app);
    createForms(dir.path());
    dm->FDTable1->open();
    const QList<QPair<QString, QWidget*>> windows{
        {"TForm8-splash", Form8},        {"TForm1-main-menu", Form1},
        {"TForm6-settings", Form6},      {"TForm10-about", Form10},
        {"TForm5-categories", Form5},    {"TForm9-receiving", Form9},
        {"TForm7-establishment", Form7}, {"TForm11-digitization", Form11},
        {"TForm3-register", Form3},      {"TForm4-record", Form4}};
    for (const auto& [name, w] : windows) {
        w->show();
        QApplication::processEvents();
        const QString file = out + "/" + name + ".png";
        w->grab().save(file);
        std::printf("%s\n", qPrintable(file));
        w->hide();
    }
    {
        PreviewWindow preview(rp->prepare(rp->frxReport1), &rp->frxPDFExport1);
        preview.resize(1280, 800);
        preview.setWindowState(Qt::WindowNoState);
        preview.show();
        QApplication::processEvents();
        preview.grab().save(out + "/PreviewWindow.png");
        std::printf("%s\n", qPrintable(out + "/PreviewWindow.png"));
    }
    destroyForms();
    setDialogs(nullptr);
    return 0;
}
