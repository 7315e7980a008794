// Renders every window to a PNG, headless, over a small sample database.
// Usage: zarvik-snapshots OUTDIR   (run with QT_QPA_PLATFORM=offscreen)
#include "controls/DBComboBox.h"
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
#include "register/AsSearchBox.h"
#include "register/TForm3.h"
#include "reports/Reports.h"
#include "shell/ShellWindows.h"
#include "tools/DatabaseFile.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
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
    // The output folder is created up front, so every later save writes into a directory that
    // exists.
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // QTemporaryDir removes itself and the database when main returns, and its fresh folder
    // satisfies createDatabaseFile's refusal to overwrite.
    QTemporaryDir dir;
    createDatabaseFile(dir.filePath("DB5000.db"), password::configured());
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath("DB5000.db").toUtf8().constData(), &db);
    // This script sets up the reference data: two categories, one establishment, the school's
    // particulars and one rakmana row. The second establishment is added just after it.
    sqlite3_exec(db,
                 "INSERT INTO Categorie VALUES (1,'يتيم'),(2,'معوز');"
                 "INSERT INTO etablis VALUES (1,'مدرسة ابن باديس');"
                 "INSERT INTO INFO VALUES (12345,'مديرية التربية لولاية الجزائر','مدرسة النور "
                 "الابتدائية','2025/2026',"
                 "'الجزائر ','باب الوادي',0,'باب الوادي');"
                 "INSERT INTO rakmana (ideleve,nom,prenom,dateN) VALUES ('1234567890123456','بن "
                 "علي','محمد','05/03/2014');",
                 nullptr, nullptr, nullptr);
    // A few hundred beneficiaries for the register, some with a remark.
    sqlite3_exec(db, "INSERT INTO etablis VALUES (2,'متوسطة الأمير عبد القادر');", nullptr, nullptr,
                 nullptr);
    {
        const char* family[] = {"بن علي", "بوزيد", "خليفة", "مرابط", "بلقاسم", "زروقي"};
        const char* given[] = {"محمد", "أحمد", "فاطمة", "زهرة", "يوسف", "عبد الرحمن"};
        sqlite3_stmt* st = nullptr;
        // This insert names only 13 columns, so the other Benefis columns take whatever the schema
        // gives them.
        sqlite3_prepare_v2(db,
                           "INSERT INTO Benefis (Num_Dosier,Nom_B,Prenom_B,DateN_B,numidscol,"
                           "NomPer_B,Nomwassi,Prenomwassi,Numidwassi,Num_ccp,cleccp,Remarque,"
                           "Libelle) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        // All 300 inserts run in one transaction, which the COMMIT after the loop closes.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 1; i <= 300; ++i) {
            // A worked case is i = 7, which gives family[1], given[5] and the date "08/08/2016". A
            // remark is set only when i is a multiple of 23, and Libelle takes the first
            // establishment for odd i.
            const QByteArray values[] = {QByteArray::number(i),
                                         family[i % 6],
                                         given[(i * 5) % 6],
                                         QByteArray("0") + QByteArray::number(1 + i % 9) + "/0" +
                                             QByteArray::number(1 + i % 9) + "/2016",
                                         QByteArray::number(1000000000000000LL + i * 7),
                                         QByteArray(given[(i + 1) % 6]) + " " + family[i % 6],
                                         family[i % 6],
                                         given[(i + 2) % 6],
                                         QByteArray::number(100000000000000000LL + i * 11),
                                         QByteArray::number(1000000 + i * 37),
                                         QByteArray::number(10 + i % 90),
                                         i % 23 == 0 ? QByteArray("ملف ناقص") : QByteArray(),
                                         i % 2 ? QByteArray("مدرسة ابن باديس")
                                               : QByteArray("متوسطة الأمير عبد القادر")};
            // Num_Dosier is bound as the integer i, so the text loop starts at values[1] and fills
            // parameters 2 to 13.
            sqlite3_bind_int(st, 1, i);
            for (int k = 1; k < 13; ++k)
                sqlite3_bind_text(st, k + 1, values[k].constData(), int(values[k].size()),
                                  SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The statement is finalized after the COMMIT, and the connection closes before
        // createForms opens the same file through dir.path().
        sqlite3_finalize(st);
    }
    sqlite3_close(db);

    ScriptedDialogs dialogs;
    // The scripted dialogs stay installed while the forms exist and are cleared with
    // setDialogs(nullptr) before dialogs goes out of scope.
    setDialogs(&dialogs);
    registerFonts();
    // The font and the style are set before createForms builds the windows.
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
    // Each window is shown and pending events are processed before grab, so the image includes its
    // layout. The window is then hidden before the next one is shown.
    for (const auto& [name, w] : windows) {
        w->show();
        QApplication::processEvents();
        const QString file = out + "/" + name + ".png";
        w->grab().save(file);
        std::printf("%s\n", qPrintable(file));
        w->hide();
    }
    {
        // The register as a clerk leaves it: a search typed, then a title sort, then an
        // establishment picked; and its menus dropped.
        auto shot = [&](const QString& name, QWidget* w) {
            QApplication::processEvents();
            const QString file = out + "/" + name + ".png";
            w->grab().save(file);
            std::printf("%s\n", qPrintable(file));
        };
        Form3->show();
        // The search text stays in place for the search shot and the sorted shot, and is cleared
        // only before the establishment pick.
        Form3->AsSearchBox1->setText(QStringLiteral("بن"));
        shot("TForm3-register-search", Form3);
        // The image taken next shows the state after two clicks on column 1.
        Form3->DBGrid1TitleClick(1);
        Form3->DBGrid1TitleClick(1);
        shot("TForm3-register-sorted", Form3);
        Form3->AsSearchBox1->clear();
        // The handler is called explicitly after the index is set to the second entry.
        Form3->DBLookupComboBox2->setCurrentIndex(1);
        Form3->DBLookupComboBox2Click();
        shot("TForm3-register-establishment", Form3);
        Form3->SpeedButton1Click();
        // Each named menu of the bar pops up near the top right of the form, is grabbed on its
        // own, and is hidden before the next one opens.
        for (QMenu* menu : Form3->MainMenu1->findChildren<QMenu*>()) {
            if (menu->objectName().isEmpty())
                continue; // the bar's own overflow menu
            menu->popup(Form3->mapToGlobal(QPoint(Form3->width() - 300, 30)));
            shot("TForm3-menu-" + menu->objectName(), menu);
            menu->hide();
        }
        Form3->PopupMenu1->popup(Form3->mapToGlobal(QPoint(400, 400)));
        shot("TForm3-menu-PopupMenu1", Form3->PopupMenu1);
        Form3->PopupMenu1->hide();
        Form3->hide();
    }
    {
        // The block scope destroys the preview window before destroyForms runs.
        PreviewWindow preview(rp->prepare(rp->frxReport1), &rp->frxPDFExport1);
        preview.resize(1280, 800);
        // With no window state set, the grab uses the 1280 by 800 size given just above instead of
        // a maximized or full-screen state.
        preview.setWindowState(Qt::WindowNoState);
        preview.show();
        QApplication::processEvents();
        preview.grab().save(out + "/PreviewWindow.png");
        std::printf("%s\n", qPrintable(out + "/PreviewWindow.png"));
    }
    // The forms are destroyed while the scripted dialogs are still installed, and only then are
    // the dialogs cleared.
    destroyForms();
    setDialogs(nullptr);
    return 0;
}
