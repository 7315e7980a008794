// The register's Excel export, read back with the program's own workbook reader.
#include "TestSupport.h"
#include "register/ExcelExport.h"
#include "workbook/XlsxReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <zip.h>
#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#endif

using namespace zarvik;
using namespace zarvik::test;

namespace {

using Sheet = QList<QStringList>;

// The cells of the workbook's only sheet, one list per row.
Sheet readBack(const QString& path, bool* rightToLeft = nullptr) {
    XlsxReader reader(path);
    reader.open();
    const QStringList names = reader.sheetNames();
    // A workbook with no sheet or with several sheets reads back as no rows at all, so any row
    // count check fails instead of reading one sheet of many.
    if (names.size() != 1)
        return {};
    Sheet rows;
    // The reader reports each row with its index; the loop pads with empty lists until the list's
    // size equals that index, so rows[i] is sheet row i. Example: rows 0 and 2 reported give three
    // entries, the middle one empty.
    reader.readSheet(names.first(), [&rows](qint64 row, const QVector<QString>& cells) {
        while (rows.size() < row)
            rows.append(QStringList());
        rows.append(QStringList(cells.begin(), cells.end()));
        return true;
    });
    // The right-to-left flag is read only when the caller passes somewhere to put it.
    if (rightToLeft)
        *rightToLeft = reader.sheetRightToLeft(names.first());
    return rows;
}

// Hidden and system files are listed too, so a leftover temporary file shows in the comparisons;
// folders are not listed, which keeps the test's "sub" folder out of every list.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The sheet's own XML, as the package holds it.
QString sheetXml(const QString& path) {
    int err = 0;
    // The package is opened read-only with libzip; if it cannot be opened, or has no first
    // worksheet entry, the result is an empty string and every contains check fails.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    QByteArray xml;
    if (zip_file_t* f = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0)) {
        char buf[4096];
        zip_int64_t n;
        // The entry is read in 4096-byte chunks until zip_fread returns zero at its end or a
        // negative value on error.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            xml.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(zip);
    return QString::fromUtf8(xml);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, which never equals the expected
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // On failure QVERIFY returns from this helper only; the caller goes on, but the test is
    // already recorded as failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

#ifndef Q_OS_WIN
// Lowers the largest file this process may write, as a full disk would stop it.
struct FileSizeLimit {
    rlimit saved{};
    // The limits in force before, kept so the destructor can put them back.
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG, the "File too large"
        // text, instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can
        // raise the soft limit back.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};
#endif

// The twelve titles expected as the first sheet row, in column order.
const QStringList kTitles{
    "رقم الملف",      "اللقب",     "الإسم",     "تاريخ الميلاد",      "رقم التعريف المدرسي",
    "اسم ولقب الولي", "لقب الوصي", "اسم الوصي", "رقم التعريف الوطني", "رقم الحساب البريدي",
    "المفتاح",        "ملاحظات"};

} // namespace

// Each test calls start() for a fresh program and register, and cleanup() tears them down after
// it; out is the workbook path inside that program's folder.
class TestExport : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;
    // Taken from the running program; cleared in cleanup before the program is destroyed.
    DataSet* benefis = nullptr;
    QString out;

    // Three beneficiaries; the identifiers have 16 and 18 digits, leading zeros included.
    void start() {
        program = std::make_unique<TestProgram>();
        // The rows are inserted before program->start(), so the register opens with them. Row 7
        // keeps leading zeros in both identifiers and in the key "07"; row 12 has nulls and a
        // doubled apostrophe; row 3 is mostly null.
        program->sql(QStringLiteral(
            "INSERT INTO Benefis (Num_Dosier, Nom_B, Prenom_B, DateN_B, numidscol, NomPer_B, "
            "Nomwassi, Prenomwassi, Numidwassi, Num_ccp, cleccp, Remarque, Categ) VALUES "
            "(7, 'بن علي', 'محمد', '03/04/2015', '0000123456789012', 'علي', 'سعيد', 'كريم', "
            "'188127406166123456', '0012345678', '07', '', 'A'),"
            "(12, 'O''Brien', 'Sara', '1/2/2016', '1234567890123456', NULL, NULL, NULL, "
            "'001234567890123459', '9876543210', '45', 'ملاحظة', 'B'),"
            "(3, 'زيد', 'ليلى', NULL, NULL, NULL, NULL, NULL, '999999999999999999', NULL, NULL, "
            "NULL, 'A')"));
        benefis = program->start().BenefisTable;
        // Ascending by file number, so the default order is 3, 7, 12.
        benefis->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
        // The name already ends in ".XLSX", the suffix excelFileName adds, so the command test's
        // chosen "liste" resolves to this same path.
        out = program->path() + QStringLiteral("liste.XLSX");
    }

    // More rows, so that the export reports its progress several times.
    void addRows(int count) {
        QStringList values;
        // File numbers start at 100, clear of the three base rows; 600 added rows make the total
        // of 603 the cancel test expects.
        for (int i = 0; i < count; ++i)
            values.append(QStringLiteral("(%1, 'n%1')").arg(100 + i));
        program->sql("INSERT INTO Benefis (Num_Dosier, Nom_B) VALUES " + values.join(','));
        // refresh makes the open register see rows inserted behind it through SQL.
        benefis->refresh();
    }

private slots:
    void cleanup() {
        // Runs after every test function; the register pointer is dropped before the program it
        // came from goes away.
        benefis = nullptr;
        program.reset();
        dm = nullptr;
    }

    void fileNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // excelFileName adds ".XLSX" only when the file's own name has no extension: "/d.v2/liste"
        // gets it although its folder has a dot, while an extension already present, even ".txt",
        // is kept.
        QTest::newRow("no extension") << "/d/liste"
                                      << "/d/liste.XLSX";
        QTest::newRow("dot in the folder only") << "/d.v2/liste"
                                                << "/d.v2/liste.XLSX";
        QTest::newRow("own extension kept") << "/d/liste.xlsx"
                                            << "/d/liste.xlsx";
        QTest::newRow("other extension kept") << "/d/liste.txt"
                                              << "/d/liste.txt";
        QTest::newRow("bare name") << "liste"
                                   << "liste.XLSX";
    }
    void fileNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(excelFileName(chosen), written);
    }

    // Titles first, then the rows that pass the filter in the sort order; identifiers exact,
    // the file number a number, nulls empty; the sheet right to left.
    void writesTheRegisterAsTheGridListsIt_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("fileNumbers");
        // Sort strings take ":A" or ":D"; the bare name in the last two rows sorts ascending, as
        // their expected numbers show.
        QTest::newRow("all, ascending") << "Num_Dosier:A"
                                        << "" << QStringList{"3", "7", "12"};
        QTest::newRow("all, descending") << "Num_Dosier:D"
                                         << "" << QStringList{"12", "7", "3"};
        QTest::newRow("category A") << "Num_Dosier"
                                    << "Categ='A'" << QStringList{"3", "7"};
        QTest::newRow("nothing passes") << "Num_Dosier"
                                        << "Categ='Z'" << QStringList{};
    }
    void writesTheRegisterAsTheGridListsIt() {
        QFETCH(QString, sort);
        QFETCH(QString, filter);
        QFETCH(QStringList, fileNumbers);
        start();
        benefis->setIndexFieldNames(sort);
        benefis->setFilter(filter);
        // An empty filter leaves filtering off, so the first two rows export the whole register.
        benefis->setFiltered(!filter.isEmpty());
        ExcelExport exporter;
        QVERIFY(exporter.write(*benefis, out));
        bool rtl = false;
        const Sheet rows = readBack(out, &rtl);
        QVERIFY(rtl);
        // One title row plus one row per record that passes; when nothing passes only the titles
        // are written.
        QCOMPARE(rows.size(), 1 + fileNumbers.size());
        QCOMPARE(rows[0], kTitles);
        QStringList numbers;
        // value(0) gives an empty string for a row with no cells, so a short row fails the
        // comparison instead of reading past the end.
        for (int r = 1; r < rows.size(); ++r)
            numbers.append(rows[r].value(0));
        QCOMPARE(numbers, fileNumbers);
        for (int r = 1; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            if (row[0] == QLatin1String("7")) {
                // Row 7 compares eleven cells: its empty remark reads back as no cell, and the
                // date and the key "07" stay text as stored.
                QCOMPARE(row, (QStringList{"7", "بن علي", "محمد", "03/04/2015", "0000123456789012",
                                           "علي", "سعيد", "كريم", "188127406166123456",
                                           "0012345678", "07"}));
            } else if (row[0] == QLatin1String("12")) {
                QCOMPARE(row.value(8), QStringLiteral("001234567890123459"));
                // Column six is NomPer_B, null for row 12; a null QString compares equal to an
                // empty one, so an empty cell passes.
                QCOMPARE(row.value(5), QString()); // null
                QCOMPARE(row.value(11), QStringLiteral("ملاحظة"));
                // The SQL literal 'O''Brien' stores one apostrophe, and the cell must hold just
                // that.
                QCOMPARE(row.value(1), QStringLiteral("O'Brien"));
            } else {
                // Eighteen nines as a double would round to 1000000000000000000, so only a text
                // cell reads back exactly.
                QCOMPARE(row.value(8), QStringLiteral("999999999999999999"));
            }
        }
        // Only the database and the workbook remain: no temporary file outlives a successful
        // export.
        QCOMPARE(filesIn(program->path()), (QStringList{"DB5000.db", "liste.XLSX"}));
    }

    // The file number is a number cell, the identifiers text cells: a spreadsheet neither
    // rounds an 18-digit identifier nor shows it in scientific notation.
    void cellTypes() {
        start();
        QVERIFY(ExcelExport().write(*benefis, out));
        const QString xml = sheetXml(out);
        // A2 is the first data row, file 3; a cell without a t attribute holds a number.
        QVERIFY2(xml.contains(QStringLiteral("<c r=\"A2\"><v>3</v></c>")), qPrintable(xml));
        // I3 is the ninth column of the second data row, file 7, holding its 18-digit identifier;
        // inlineStr stores it as text.
        QVERIFY(xml.contains(
            QStringLiteral("<c r=\"I3\" t=\"inlineStr\"><is><t>188127406166123456</t></is></c>")));
        QVERIFY(xml.contains(QStringLiteral("<sheetView rightToLeft=\"1\"")));
    }

    // A new row being added is not stored yet: it is not exported, and the export does not
    // store it or move the current row.
    void pendingNewRowIsLeftOut() {
        start();
        benefis->last();
        // insert() starts an unposted row; file number 99 would make it recognisable had it been
        // exported.
        benefis->insert();
        benefis->fieldByName("Num_Dosier")->setValue(99);
        QVERIFY(ExcelExport().write(*benefis, out));
        // The title row plus the three stored records: the pending row 99 is absent.
        QCOMPARE(readBack(out).size(), 4);
        QCOMPARE(benefis->state(), DataSet::State::Insert);
        // The table still holds three rows, so the export did not post the pending insert.
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("3"));
        // Cancelling drops the pending row before the program is torn down.
        benefis->cancel();
    }

    void replacesAnExistingFile() {
        start();
        // Content that is not a workbook is overwritten rather than read or refused.
        writeFile(out, "not a workbook");
        QVERIFY(ExcelExport().write(*benefis, out));
        QCOMPARE(readBack(out).size(), 4);
        QCOMPARE(filesIn(program->path()), (QStringList{"DB5000.db", "liste.XLSX"}));
    }

    // Cancelling at any point leaves neither a partial file nor a temporary one; a file of the
    // same name stays as it was.
    void cancelLeavesNoPartialFile_data() {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<bool>("existing");
        // cancelAt is a done count the callback must see: 0 before any row, 603 after all 3 + 600
        // rows.
        QTest::newRow("before the first row") << 0 << false;
        QTest::newRow("during the rows") << 250 << false;
        QTest::newRow("after the last row") << 603 << false;
        QTest::newRow("over an existing file") << 250 << true;
    }
    void cancelLeavesNoPartialFile() {
        QFETCH(int, cancelAt);
        QFETCH(bool, existing);
        start();
        addRows(600);
        if (existing)
            writeFile(out, "the previous export");
        QList<int> seen;
        // The callback receives rows done and the total, and returning false stops the export; it
        // refuses only at the chosen count with the full total of 603.
        const bool written = ExcelExport().write(*benefis, out, [&](int done, int total) {
            seen.append(done);
            return !(done == cancelAt && total == 603);
        });
        QVERIFY(!written);
        // The last report is the cancelling one: it was reached, and no report followed it.
        QCOMPARE(seen.last(), cancelAt);
        // Without an earlier file only the database remains; with one, that file is still there
        // under its own name.
        QCOMPARE(filesIn(program->path()),
                 existing ? (QStringList{"DB5000.db", "liste.XLSX"}) : QStringList{"DB5000.db"});
        if (existing)
            QCOMPARE(contents(out), QByteArray("the previous export"));
    }

    // A folder that cannot be written, or a full disk: the error carries the system's own text,
    // nothing is left behind and an existing file is untouched.
    void failuresLeaveNothingBehind_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        // Each reason is the system's error text: a missing folder, a path through a regular file,
        // a target that is the "sub" folder, and a write beyond the file size limit.
        QTest::newRow("missing folder") << "missing/liste.XLSX"
                                        << "No such file or directory";
        QTest::newRow("folder is a file") << "DB5000.db/liste.XLSX"
                                          << "Not a directory";
        QTest::newRow("target is a folder") << "sub"
                                            << "Is a directory";
        QTest::newRow("disk full") << "liste.XLSX"
                                   << "File too large";
    }
    void failuresLeaveNothingBehind() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        start();
        QDir(program->path()).mkdir(QStringLiteral("sub"));
        const QString target = program->path() + where;
        // Only the disk-full case has an earlier file, to check that a failed write leaves it as
        // it was.
        const bool full = reason == QLatin1String("File too large");
#ifdef Q_OS_WIN
        if (full)
            QSKIP("Windows has no limit of a process's file size to stand in for a full disk");
#endif
        if (full)
            writeFile(target, "the previous export");
        QString message;
        try {
#ifndef Q_OS_WIN
            // The limit lives inside the try block, so it is restored during unwinding, before the
            // catch runs and before the files are checked; the case relies on the workbook
            // exceeding 512 bytes.
            std::unique_ptr<FileSizeLimit> limit;
            if (full)
                limit = std::make_unique<FileSizeLimit>(512);
#endif
            // The result is ignored: each case must throw ExportError; if nothing is thrown the
            // message stays empty and the check below fails.
            ExcelExport().write(*benefis, target);
        } catch (const ExportError& e) {
            message = e.message();
        }
        // The message must start with the full target path and a colon, then carry the system's
        // text.
        QVERIFY2(message.startsWith(target + ": ") && message.contains(reason),
                 qPrintable(message));
        QStringList left{"DB5000.db"};
        if (full)
            left.append("liste.XLSX");
        QCOMPARE(filesIn(program->path()), left);
        // Nothing may be left inside "sub" either, including when "sub" itself was the target.
        QVERIFY(filesIn(program->path() + "sub").isEmpty());
        if (full)
            QCOMPARE(contents(target), QByteArray("the previous export"));
    }

    // While the command runs: the progress window "Exporting..." with its cancel button, the
    // busy cursor, the grid held still. Cancelling there writes nothing and tells nothing.
    void progressWindowCancels() {
        start();
        addRows(600);
        QList<bool> busy;
        // The hook records each switch of the busy cursor, on as true and off as false.
        BusyCursor::setHook([&busy](bool on) { busy.append(on); });
        QString label;
        bool frozen = false;
        bool busyAtCancel = false;
        // The single-shot timer fires once an event loop runs during the export, while the modal
        // progress window is up; if no modal window is active it does nothing and the checks below
        // fail on an empty label.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!window)
                return;
            label = window->labelText();
            frozen = benefis->controlsDisabled();
            busyAtCancel = !busy.isEmpty() && busy.last();
            // The first push button under the dialog is its cancel button, clicked as a user
            // would.
            QPushButton* cancel = window->findChild<QPushButton*>();
            QVERIFY(cancel);
            cancel->click();
        });
        // The queued name answers the save dialog that execute shows first.
        program->dialogs.fileNames.enqueue(out);
        const bool written = ExcelExport().execute(*benefis, dm->SaveDialog2);
        // The hook is cleared before any check, because a failing check returns early and would
        // leave it writing into the destroyed local list.
        BusyCursor::setHook({});
        QVERIFY(!written);
        QCOMPARE(label, QStringLiteral("Exporting..."));
        QVERIFY(frozen);
        QVERIFY(busyAtCancel);
        // Exactly one busy period: switched on once and off once.
        QCOMPARE(busy, (QList<bool>{true, false}));
        QVERIFY(!benefis->controlsDisabled());
        QCOMPARE(filesIn(program->path()), QStringList{"DB5000.db"});
        QVERIFY(program->dialogs.texts("information").isEmpty());
    }

    // The command: the save dialog's name (".XLSX" added), remembered and proposed the next
    // time; a cancelled dialog exports nothing; a failure is told in an information box and
    // leaves the register as it was.
    void command() {
        start();
        Tdm& m = *dm;
        benefis->setFilter(QStringLiteral("Categ='A'"));
        benefis->setFiltered(true);
        // The filter keeps files 3 and 7; last() makes file 7 current, record number 2.
        benefis->last();
        ExcelExport exporter;

        program->dialogs.fileNames.enqueue(program->path() + "liste");
        // The chosen "liste" gains ".XLSX" and becomes out; the sheet holds titles plus two rows,
        // and the exporter keeps the name for the next run.
        QVERIFY(exporter.execute(*benefis, m.SaveDialog2));
        QCOMPARE(readBack(out).size(), 3);
        QCOMPARE(exporter.fileName, out);
        QCOMPARE(program->dialogs.shown.last().kind, QStringLiteral("save"));
        // The dialog was shown as a save dialog with this filter text.
        QCOMPARE(program->dialogs.shown.last().text, QStringLiteral("excel|*.xlsx"));
        QVERIFY(!benefis->controlsDisabled());

        // Cancelled: the remembered name is proposed; nothing is written.
        QFile::remove(out);
        // With no name queued the dialog answers as cancelled; the first export was removed above
        // so the file list proves nothing new was written.
        QVERIFY(!exporter.execute(*benefis, m.SaveDialog2));
        // The remembered name is what the dialog was given to propose.
        QCOMPARE(program->dialogs.shown.last().caption, out);
        QCOMPARE(filesIn(program->path()), QStringList{"DB5000.db"});

        // Failure: told with its text; the register keeps its filter and current row.
        const QString bad = program->path() + "missing/liste";
        program->dialogs.fileNames.enqueue(bad);
        QVERIFY(!exporter.execute(*benefis, m.SaveDialog2));
        QCOMPARE(program->dialogs.shown.last().kind, QStringLiteral("information"));
        // The message names the full file, ".XLSX" included, followed by the system's reason.
        QVERIFY(program->dialogs.shown.last().text.startsWith(bad + ".XLSX: "));
        QVERIFY(program->dialogs.shown.last().text.contains("No such file or directory"));
        QVERIFY(benefis->filtered());
        // Filter, current record 2 and browse state all survive the failure.
        QCOMPARE(benefis->recNo(), 2);
        QCOMPARE(benefis->state(), DataSet::State::Browse);
        QVERIFY(!benefis->controlsDisabled());
        QCOMPARE(filesIn(program->path()), QStringList{"DB5000.db"});
    }
};

// QTEST_MAIN runs with a full application object, which the progress window test needs for its
// widgets.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
