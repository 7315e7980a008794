/*
 * Checks the print preview from the clerk's side. Each slot gets a fresh program with one school
 * row and 60 beneficiaries, then runs the list report. The report's preview is routed to Clerk,
 * which shows a real PreviewWindow and runs the slot's work on it before closing it. Helpers read
 * produced PDFs back through the pdftotext and pdfinfo tools and drive the scroll area with
 * synthetic wheel events. The slots cover name completion on save and PDF export, keeping the page
 * box, thumbnails, outline and search message in step, wheel and key page turns, the zoom box,
 * search over line breaks, printing chosen pages, and Arabic texts.
 */
#include "TestSupport.h"
#include "controls/PreviewWindow.h"
#include "data/DataSet.h"
#include "fonts/Fonts.h"
#include "program/Translations.h"
#include "reportengine/DocumentFiles.h"
#include "reports/Reports.h"

#include <QAbstractButton>
#include <QDir>
#include <QListView>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// The INSERT has no column list, so these eight values must match INFO's columns in order.
const QString kSchool = QStringLiteral("INSERT INTO INFO VALUES (1,'الجزائر وسط','مدرسة "
                                       "النور','2025/2026','الجزائر ','باب الوادي',0,'الدائرة س')");

// Builds one INSERT of n rows numbered from 1, each with given name "اسم<i>" so namesOn can pick
// them out. For example, n = 2 gives VALUES ('1','اسم1','A','أب1','وصي1','اسم
// الوصي1'),('2','اسم2',...). Categ is always 'A'.
QString beneficiaries(int n) {
    QStringList rows;
    for (int i = 1; i <= n; ++i)
        rows.append(QStringLiteral("('%1','اسم%1','A','أب%1','وصي%1','اسم الوصي%1')").arg(i));
    return QStringLiteral("INSERT INTO Benefis (Num_Dosier, Prenom_B, Categ, NomPer_B, Nomwassi, "
                          "Prenomwassi) VALUES ") +
           rows.join(',');
}

// The preview as the clerk gets it from a print command, through the preview seam: the real
// window, 800 x 600, shown.
struct Clerk : PreviewService {
    // Set by inPreview before the report runs; it receives the shown window and is called once for
    // each show.
    std::function<void(PreviewWindow&)> work;
    // Holds the window on the stack with the report's PDF export component. A fixed 800 x 600 size
    // keeps scroll ranges and thumbnail geometry the same on every run. If exposure times out, the
    // QVERIFY returns from show before work runs, and the window is destroyed.
    void show(PreparedDocument doc, ReportComponents& owner) override {
        PreviewWindow window(std::move(doc), &owner.frxPDFExport1);
        // Clears any maximized or full-screen state so the resize below takes effect.
        window.setWindowState(Qt::WindowNoState);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        work(window);
        window.accept();
    }
};

// Runs pdftotext with "-" so the text comes on standard output, and waits up to 30 seconds. If the
// tool is absent or fails, the result is empty, and any contains() check on it fails.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Presentation forms become plain letters; direction marks go.
    QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Removes LRM and RLM (U+200E, U+200F) and the embedding and override marks U+202A to U+202E.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    return text;
}

// Reads the "Pages: N" line of pdfinfo. It returns -1 when that line is absent, and no expected
// page count equals -1.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// An unreadable or missing file reads as an empty string.
QString fileText(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// For QFile, WriteOnly truncates any earlier contents; the count of bytes written is not checked.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Aims at the centre of the viewport. The vertical angle delta is 120 per notch, so negative
// notches scroll down: -1 gives (0, -120). The pixel delta is left empty, so only the angle
// counts, and sendEvent delivers it at once.
void wheel(QWidget* viewport, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

// Stored in pageMoves' int column and cast back in the switch.
enum Move {
    First,
    Last,
    Next,
    Prior,
    TypedNumber,
    Search,
    Thumbnail,
    Outline,
    WheelDown,
    WheelUp,
    PageDown,
    PageUp
};

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // Built over the started program in inPreview; cleanup drops it before the program.
    std::unique_ptr<ReportComponents> reports;
    // One for the whole object; each inPreview replaces its work.
    Clerk clerk;

    // The list of 60 beneficiaries (three pages) shown in the preview, where work runs.
    void inPreview(const std::function<void(PreviewWindow&)>& work) {
        // The rows go in before start() so the program opens on them.
        program->sql(kSchool + ";" + beneficiaries(60));
        program->start();
        // Made only after start().
        reports = std::make_unique<ReportComponents>(*dm);
        // Ascending file number keeps "اسم1" to "اسم60" in order across the three pages.
        dm->BenefisTable->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
        clerk.work = work;
        // Routes the report's preview to clerk only for this one ShowReport. Resetting it
        // afterwards keeps later shows away from a work function whose captured locals belong to a
        // finished slot.
        setPreviewService(&clerk);
        reports->ShowReport(reports->frxReport1);
        setPreviewService(nullptr);
    }

    // The page whose items hold a text that is exactly `text`, or -1.
    static int pageOf(const PreparedDocument& doc, const QString& text) {
        // Compares whole item texts, not substrings, and returns the first page that matches.
        for (int p = 0; p < doc.pages.size(); ++p)
            if (doc.texts(p).contains(text))
                return p;
        return -1;
    }
    // The pupils' given names a page prints ("اسم7").
    static QStringList namesOn(const PreparedDocument& doc, int page) {
        // The pattern is anchored, so the guardian texts such as "اسم الوصي1", which hold a space,
        // are left out.
        return doc.texts(page).filter(QRegularExpression(QStringLiteral("^اسم\\d+$")));
    }
    // Whether a PDF's text holds the page footer "page / 3".
    static bool hasFooter(const QString& text, int page) {
        // The number must stand alone, so page 2 matches "2 / 3" but not "12 / 3". The total is
        // fixed at 3.
        return text.contains(
            QRegularExpression(QStringLiteral("(^|\\s)%1\\s*/\\s*3(\\s|$)").arg(page)));
    }

private slots:
    void init() {
        // A fresh program for each slot and each data row, so files and queued dialog answers
        // never carry over.
        program = std::make_unique<TestProgram>();
        registerFonts();
    }
    void cleanup() {
        // The reports go first, since they were built over what the program started.
        reports.reset();
        program.reset();
    }

    // Save and PDF export complete a name typed without its extension, so that the Open
    // dialog's filter shows the file; saving asks before replacing a file, the PDF export
    // replaces one as the export is set to.
    void extensions_data() {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("exists");   // a file of the written name is there before
        QTest::addColumn<bool>("answer");   // the clerk's answer when asked
        QTest::addColumn<bool>("asked");    // a question before replacing
        QTest::addColumn<bool>("replaced"); // the file of that name is the new document
        QTest::newRow("save, no extension") << false << "liste"
                                            << "liste.zrp" << false << false << false << true;
        QTest::newRow("save, with it") << false << "liste.zrp"
                                       << "liste.zrp" << false << false << false << true;
        QTest::newRow("save, in capitals") << false << "LISTE.ZRP"
                                           << "LISTE.ZRP" << false << false << false << true;
        // ".2025" is not taken as the document's extension, so ".zrp" is added after it.
        QTest::newRow("save, another suffix")
            << false << "liste.2025"
            << "liste.2025.zrp" << false << false << false << true;
        // The trailing dot is dropped rather than giving "liste..zrp".
        QTest::newRow("save, a trailing dot") << false << "liste."
                                              << "liste.zrp" << false << false << false << true;
        QTest::newRow("save, Arabic name")
            << false << "قائمة التلاميذ"
            << "قائمة التلاميذ.zrp" << false << false << false << true;
        // The dot in the folder name is not read as the file's extension.
        QTest::newRow("save, in a folder with a dot")
            << false << "a.b/liste"
            << "a.b/liste.zrp" << false << false << false << true;
        // The name is completed to one that already exists, so the clerk is asked; "No" leaves the
        // older file in place.
        QTest::newRow("save over the completed name, No")
            << false << "liste"
            << "liste.zrp" << true << false << true << false;
        QTest::newRow("save over the completed name, Yes")
            << false << "liste"
            << "liste.zrp" << true << true << true << true;
        // The question comes for a name typed complete too, not only for a completed one.
        QTest::newRow("save over the typed name, No")
            << false << "liste.zrp"
            << "liste.zrp" << true << false << true << false;
        QTest::newRow("pdf, no extension") << true << "liste"
                                           << "liste.pdf" << false << false << false << true;
        QTest::newRow("pdf, in capitals") << true << "liste.PDF"
                                          << "liste.PDF" << false << false << false << true;
        // ".zrp" is not ".pdf", so ".pdf" is added.
        QTest::newRow("pdf, another suffix") << true << "liste.zrp"
                                             << "liste.zrp.pdf" << false << false << false << true;
        // The queued answer is "No", yet the PDF export replaces the file without asking.
        QTest::newRow("pdf over the completed name")
            << true << "liste"
            << "liste.pdf" << true << false << false << true;
    }
    void extensions() {
        QFETCH(bool, pdf);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(bool, exists);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        const QDir dir(program->dir.path());
        // Made for every row; only the row with the dotted folder writes into it.
        QVERIFY(dir.mkpath(QStringLiteral("a.b")));
        const QString target = dir.filePath(written);
        if (exists)
            writeFile(target, "an older file");
        // The name the clerk types in the file dialog, queued for the test's dialogs.
        program->dialogs.fileNames.enqueue(dir.filePath(typed));
        // An answer is queued even for rows that expect no question; it is then simply not used.
        program->dialogs.answers.enqueue(answer);
        inPreview([&](PreviewWindow& w) {
            if (pdf)
                w.exportPdf();
            else
                w.saveDocument();
        });
        // Exactly one question, and only when a file of the written name was there first.
        QCOMPARE(program->dialogs.texts(QStringLiteral("question")).size(), asked ? 1 : 0);
        if (asked)
            QVERIFY(program->dialogs.texts(QStringLiteral("question"))
                        .constFirst()
                        .contains(QFileInfo(target).fileName()));
        // On failure, prints every dialog text shown.
        QVERIFY2(program->dialogs.texts(QStringLiteral("error")).isEmpty(),
                 qPrintable(program->dialogs.texts().join('\n')));
        QVERIFY(QFile::exists(target));
        // Where no older file was planted, the new document's text differs from "an older file",
        // so replaced holds.
        QCOMPARE(fileText(target) != QStringLiteral("an older file"), replaced);
        // Nothing under the name as typed when it was completed.
        if (typed != written)
            QVERIFY(!QFile::exists(dir.filePath(typed)));
        if (!replaced)
            return;
        if (pdf) {
            // A beneficiary name from the list must be readable in the exported PDF's text once it
            // is normalized.
            QVERIFY(pdfText(target).contains(QStringLiteral("اسم40")));
            return;
        }
        // The Open dialog's filter shows the saved document, and it opens.
        QVERIFY(QDir::match(QStringLiteral("*.zrp"), QFileInfo(target).fileName()));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The saved document reads back with all three pages.
        QCOMPARE(loadPrepared(&f).pages.size(), 3);
    }

    // Every way of moving to a page moves the page box, the thumbnails and the outline with it,
    // and a search's "الصفحة N" is not left standing over another page.
    void pageMoves_data() {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: the page the search finds
        // Each row's "from" leaves its move a page to go to.
        QTest::newRow("first") << int(First) << 2 << 0;
        QTest::newRow("last") << int(Last) << 0 << 2;
        QTest::newRow("next") << int(Next) << 0 << 1;
        QTest::newRow("prior") << int(Prior) << 2 << 1;
        QTest::newRow("typed number") << int(TypedNumber) << 0 << 2;
        QTest::newRow("search") << int(Search) << 0 << -1;
        QTest::newRow("thumbnail") << int(Thumbnail) << 0 << 2;
        QTest::newRow("outline") << int(Outline) << 0 << 1;
        QTest::newRow("wheel past the end") << int(WheelDown) << 0 << 1;
        QTest::newRow("wheel past the top") << int(WheelUp) << 2 << 1;
        QTest::newRow("PageDown at the end") << int(PageDown) << 1 << 2;
        QTest::newRow("PageUp at the top") << int(PageUp) << 1 << 0;
    }
    void pageMoves() {
        QFETCH(int, move);
        QFETCH(int, from);
        QFETCH(int, to);
        inPreview([&](PreviewWindow& w) {
            QCOMPARE(w.document().pages.size(), 3);
            auto* thumbs = w.findChild<QListView*>(QStringLiteral("PreviewThumbnails"));
            auto* outline = w.findChild<QTreeWidget*>();
            auto* number = w.findChild<QSpinBox*>(QStringLiteral("PreviewPageNumber"));
            auto* scroll = w.findChild<QScrollArea*>();
            QScrollBar* down = scroll->verticalScrollBar();
            // Thumbnails are the current tab so that their visualRect and viewport checks below
            // use a shown view.
            w.findChild<QTabWidget*>()->setCurrentWidget(thumbs);
            w.setZoom(1.5); // the page scrolls
            // Lets the new zoom lay out so the scroll bar gets its range.
            QApplication::processEvents();
            // The page must scroll, so wheel and key moves first scroll within it before they turn
            // the page.
            QVERIFY(down->maximum() > 0);

            // On the first page, a search for one of its names says where it found it.
            w.setPage(from);
            QVERIFY(!namesOn(w.document(), from).isEmpty());
            const QString here = namesOn(w.document(), from).constFirst();
            // Sets the message for the starting page; every move except Search must clear it.
            QVERIFY(w.find(here));
            QCOMPARE(w.message(), QStringLiteral("الصفحة %1").arg(from + 1));

            // The search row's target is wherever "اسم45" lands.
            if (to < 0)
                to = pageOf(w.document(), QStringLiteral("اسم45"));
            // Every move must actually change the page.
            QVERIFY(to >= 0 && to != from);
            // Moves forward land at the page's top; WheelUp and PageUp land at its bottom.
            bool fromTop = true;
            switch (Move(move)) {
            case First:
                w.firstPage();
                break;
            case Last:
                w.lastPage();
                break;
            case Next:
                w.nextPage();
                break;
            case Prior:
                w.priorPage();
                break;
            case TypedNumber:
                number->setFocus();
                // Selecting the old value first makes the typed digits replace it; Return commits
                // the number.
                number->selectAll();
                QTest::keyClicks(number, QString::number(to + 1));
                QTest::keyClick(number, Qt::Key_Return);
                break;
            case Search:
                QVERIFY(w.find(QStringLiteral("اسم45")));
                break;
            case Thumbnail:
                // Clicks the centre of the target page's thumbnail.
                QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {},
                                  thumbs->visualRect(thumbs->model()->index(to, 0)).center());
                break;
            case Outline: {
                w.findChild<QTabWidget*>()->setCurrentWidget(outline);
                // Takes the first top-level item's children to be the pages in order; the check on
                // its UserRole below confirms the page it names.
                QTreeWidgetItem* item = outline->topLevelItem(0)->child(to);
                QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                                  outline->visualItemRect(item).center());
                // Back to thumbnails so the visibility check on the thumbnail view still holds.
                w.findChild<QTabWidget*>()->setCurrentWidget(thumbs);
                break;
            }
            case WheelDown:
                // Within the page the wheel scrolls it; past its end it turns the page.
                down->setValue(down->minimum());
                wheel(scroll->viewport(), -1);
                QVERIFY(down->value() > down->minimum());
                QCOMPARE(w.currentPage(), from);
                down->setValue(down->maximum());
                wheel(scroll->viewport(), -1);
                break;
            case WheelUp:
                down->setValue(down->maximum());
                wheel(scroll->viewport(), 1);
                QVERIFY(down->value() < down->maximum());
                QCOMPARE(w.currentPage(), from);
                down->setValue(down->minimum());
                wheel(scroll->viewport(), 1);
                fromTop = false;
                break;
            // The first PageDown scrolls within the page; at the page's bottom, the second turns
            // it.
            case PageDown:
                scroll->setFocus();
                down->setValue(down->minimum());
                QTest::keyClick(scroll, Qt::Key_PageDown);
                QVERIFY(down->value() > down->minimum());
                QCOMPARE(w.currentPage(), from);
                down->setValue(down->maximum());
                QTest::keyClick(scroll, Qt::Key_PageDown);
                break;
            case PageUp:
                scroll->setFocus();
                down->setValue(down->maximum());
                QTest::keyClick(scroll, Qt::Key_PageUp);
                QVERIFY(down->value() < down->maximum());
                QCOMPARE(w.currentPage(), from);
                down->setValue(down->minimum());
                QTest::keyClick(scroll, Qt::Key_PageUp);
                fromTop = false;
                break;
            }
            QCOMPARE(w.currentPage(), to);
            QCOMPARE(number->value(), to + 1);
            const QModelIndex thumb = thumbs->model()->index(to, 0);
            QCOMPARE(thumbs->currentIndex(), thumb);
            QVERIFY(thumbs->selectionModel()->isSelected(thumb));
            // The current thumbnail is scrolled fully into view.
            QVERIFY(thumbs->viewport()->rect().contains(thumbs->visualRect(thumb)));
            QCOMPARE(outline->currentItem()->data(0, Qt::UserRole).toInt(), to);
            // Only a search leaves a "الصفحة N" message, and it names the new page.
            QCOMPARE(w.message(),
                     move == Search ? QStringLiteral("الصفحة %1").arg(to + 1) : QString());
            if (move != Search) // a search shows its match; a page move the page's start or end
                QCOMPARE(down->value(), fromTop ? down->minimum() : down->maximum());
        });
    }

    // At the first and the last page's ends the wheel and the keys stay where they are.
    void noPageBeyondTheEnds() {
        inPreview([&](PreviewWindow& w) {
            auto* scroll = w.findChild<QScrollArea*>();
            QScrollBar* down = scroll->verticalScrollBar();
            w.setZoom(1.5);
            QApplication::processEvents();
            w.lastPage();
            down->setValue(down->maximum());
            // Three notches down at the bottom of the last page, then PageDown; the page stays the
            // last.
            wheel(scroll->viewport(), -3);
            scroll->setFocus();
            QTest::keyClick(scroll, Qt::Key_PageDown);
            QCOMPARE(w.currentPage(), 2);
            w.firstPage();
            // After firstPage the view is at the page's top, so wheeling up and PageUp have
            // nowhere to go.
            wheel(scroll->viewport(), 3);
            QTest::keyClick(scroll, Qt::Key_PageUp);
            QCOMPARE(w.currentPage(), 0);
            // A touchpad's slices of a notch turn the page once they make a whole notch.
            down->setValue(down->maximum());
            // Local and global positions are the same point near the viewport's corner.
            const QPointF at(10, 10);
            for (int i = 0; i < 3; ++i) {
                // Each slice is -40, a third of a 120 notch. After two slices (-80) the page stays
                // 0; the third makes -120 and turns to page 1.
                QWheelEvent e(at, at, QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
                QApplication::sendEvent(scroll->viewport(), &e);
                QCOMPARE(w.currentPage(), i < 2 ? 0 : 1);
            }
        });
    }

    void zoomPercentage() {
        inPreview([&](PreviewWindow& w) {
            auto* box = w.findChild<QSpinBox*>(QStringLiteral("PreviewZoom"));
            QVERIFY(box && box->isVisible());
            // The box shows the zoom as a percentage with a "%" suffix.
            QCOMPARE(box->text(), QStringLiteral("100%"));
            w.setZoom(1.5);
            QCOMPARE(box->value(), 150);
            // The clerk types a percentage.
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("75"));
            QTest::keyClick(box, Qt::Key_Return);
            // The typed 75 becomes a zoom of 0.75.
            QCOMPARE(w.zoom(), 0.75);
            // Fitting and Ctrl with the wheel show their zoom too.
            w.fitWidth();
            QCOMPARE(box->value(), qRound(w.zoom() * 100));
            // Fitting the width of the 800-wide window gives a zoom other than the typed 75%.
            QVERIFY(box->value() != 75);
            auto* scroll = w.findChild<QScrollArea*>();
            w.setZoom(1.0);
            wheel(scroll->viewport(), 1, Qt::ControlModifier);
            // From 100%, one Ctrl notch up reads 125%, and the page does not turn.
            QCOMPARE(box->value(), 125);
            QCOMPARE(w.currentPage(), 0);
            // As far as the page view goes, and no further.
            w.setZoom(100);
            // A zoom of 100 is held at 8.0, which the box shows as 800%.
            QCOMPARE(box->value(), 800);
            QCOMPARE(w.zoom(), 8.0);
        });
    }

    // A phrase the layout broke across two lines of a box is found.
    void searchAcrossALineBreak() {
        // The document is built by hand, with no program or report.
        PreparedItem broken;
        broken.mm = QRectF(20, 30, 40, 12);
        broken.lines = {QStringLiteral("مدرسة النور"), QStringLiteral("الابتدائية بباب الوادي")};
        PreparedItem cut = broken; // a word too long for its box, cut by the layout
        cut.mm = QRectF(20, 60, 10, 12);
        cut.lines = {QStringLiteral("Abcdefgh"), QStringLiteral("ijk")};
        PreparedDocument doc;
        // The first page is empty, so a match has to move the view to the second.
        doc.pages = {PreparedPage{QSizeF(210, 297), {}},
                     PreparedPage{QSizeF(210, 297), {broken, cut}}};
        // No PDF export component is passed here.
        PreviewWindow w(doc, nullptr);
        // The phrase runs from the end of the box's first line into its second, joined by one
        // space.
        QVERIFY(w.find(QStringLiteral("النور الابتدائية")));
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(w.message(), QStringLiteral("الصفحة 2"));
        w.firstPage();
        // Runs of spaces and a line break in the query count as one space.
        QVERIFY(w.find(QStringLiteral("  النور \n الابتدائية ")));
        QCOMPARE(w.currentPage(), 1);
        w.firstPage();
        // The cut word is joined with no space, and case is ignored, so "Abcdefgh" + "ijk"
        // matches.
        QVERIFY(w.find(QStringLiteral("abcdefghijk")));
        // Word order counts: the two lines in reverse are not found.
        QVERIFY(!w.find(QStringLiteral("الابتدائية مدرسة")));
        // Words from the same box that do not stand next to each other are not found.
        QVERIFY(!w.find(QStringLiteral("النور الوادي")));
    }

    // The print dialog offers every page, a range and the current page; the current page
    // prints that page alone.
    void printCurrentPage() {
        inPreview([&](PreviewWindow& w) {
            w.setPage(1);
            // The dialog is built but never run; the slot only inspects it.
            const std::unique_ptr<QPrintDialog> dialog = w.makePrintDialog();
            QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
            QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
            // Pages are numbered from 1, for all three pages.
            QCOMPARE(dialog->minPage(), 1);
            QCOMPARE(dialog->maxPage(), 3);
            // Looks up the dialog's current-page button by its object name.
            auto* current = dialog->findChild<QAbstractButton*>(QStringLiteral("printCurrentPage"));
            QVERIFY(current && current->isEnabled());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("طباعة"));

            QPrinter& printer = w.printer();
            // Sending the printer to a PDF file lets printChosenPages print without running the
            // dialog.
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString one = program->dir.filePath(QStringLiteral("current.pdf"));
            printer.setOutputFileName(one);
            printer.setPrintRange(QPrinter::CurrentPage);
            w.printChosenPages();
            // Page index 1 is the second page, so the single printed page carries the footer "2 /
            // 3".
            QCOMPARE(pdfPages(one), 1);
            const QString text = pdfText(one);
            QVERIFY2(hasFooter(text, 2), qPrintable(text.right(200)));
            QVERIFY(!hasFooter(text, 1) && !hasFooter(text, 3));
            // A list of pages typed in the dialog.
            const QString some = program->dir.filePath(QStringLiteral("some.pdf"));
            printer.setOutputFileName(some);
            printer.setPrintRange(QPrinter::PageRange);
            // Pages 1 and 3, counted from 1, give a two-page PDF without page 2's footer.
            QPageRanges ranges;
            ranges.addPage(1);
            ranges.addPage(3);
            printer.setPageRanges(ranges);
            w.printChosenPages();
            QCOMPARE(pdfPages(some), 2);
            const QString printed = pdfText(some);
            QVERIFY(hasFooter(printed, 1) && hasFooter(printed, 3) && !hasFooter(printed, 2));
        });
    }

    // The preview's own texts are Arabic: failures to write or read a file, and the export.
    void arabicMessages() {
        inPreview([&](PreviewWindow& w) {
            // A folder that does not exist, so saving and exporting there fail.
            const QString nowhere = program->dir.filePath(QStringLiteral("no/such/folder/x"));
            program->dialogs.fileNames.enqueue(nowhere);
            w.saveDocument();
            program->dialogs.fileNames.enqueue(nowhere);
            w.exportPdf();
            // Opening a ".zrp" name that is not there.
            program->dialogs.fileNames.enqueue(nowhere + QStringLiteral(".zrp"));
            w.openDocument();
            const QString bad = program->dir.filePath(QStringLiteral("bad.zrp"));
            // A file that exists but holds no document.
            writeFile(bad, "not a document");
            program->dialogs.fileNames.enqueue(bad);
            w.openDocument();
        });
        const QStringList errors = program->dialogs.texts(QStringLiteral("error"));
        // One error for each of the four failures.
        QVERIFY2(errors.size() == 4, qPrintable(errors.join('\n')));
        for (const QString& e : errors) {
            // Arabic from its first word; only a path and the system's reason may be Latin.
            QVERIFY2(e.at(0).script() == QChar::Script_Arabic, qPrintable(e));
            // Neither "Cannot" nor "The" may appear as whole words.
            QVERIFY2(!e.contains(QRegularExpression(QStringLiteral("\\b(Cannot|The)\\b"))),
                     qPrintable(e));
        }
        // The save and open dialogs also begin with Arabic.
        for (const auto& shown : program->dialogs.shown)
            if (shown.kind == QLatin1String("save") || shown.kind == QLatin1String("open"))
                QVERIFY2(shown.text.at(0).script() == QChar::Script_Arabic, qPrintable(shown.text));
    }

    // Qt's own dialogs speak Arabic: the catalog is found and the texts it lacks are given.
    void qtTranslations() {
        // Installs the Arabic catalog on the application and reports whether it was found.
        QVERIFY(installQtTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("حسنًا"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("إلغاء"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("حفظ باسم"));
        QCOMPARE(QCoreApplication::translate("QPrintSettingsOutput", "Pages"),
                 QStringLiteral("الصفحات"));
        QCOMPARE(QCoreApplication::translate("QPrintSettingsOutput", "Current Page"),
                 QStringLiteral("الصّفحة الحاليّة"));
        // A text neither knows stays as it is.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "no such text"),
                 QStringLiteral("no such text"));
        // The print dialog as the clerk sees it: no English left on its choices.
        {
            PreparedDocument doc;
            doc.pages = {PreparedPage{QSizeF(210, 297), {}}};
            PreviewWindow w(doc, nullptr);
            const std::unique_ptr<QPrintDialog> dialog = w.makePrintDialog();
            // Any button text with three or more Latin letters in a row fails, unless it contains
            // "PDF".
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                QVERIFY2(!b->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))) ||
                             b->text().contains(QStringLiteral("PDF")),
                         qPrintable(b->objectName() + ": " + b->text()));
        }
        // Removes and deletes the translators the application holds, so later slots in this
        // process see English again; the final check below confirms it.
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
};

// Creates the QApplication that the preview windows and dialogs need.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
