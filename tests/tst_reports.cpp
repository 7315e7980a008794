/*
 * Tests the report engine end to end. Each test seeds the test program's database with SQL, starts
 * it, builds ReportComponents over it and prepares one of six documents against a fixed date. It
 * then checks the prepared pages by item position, by painted pixels, or by reading an exported
 * PDF back through pdftotext. Helpers in the anonymous namespace build seed SQL, pick text items
 * by corner, measure ink rectangles and collect fixed labels. A test must call start before it
 * touches reports or b, and the preview tests install a PreviewService with setPreviewService and
 * set it back to null when done.
 */
#include "TestSupport.h"
#include "controls/PreviewWindow.h"
#include "data/DataSet.h"
#include "fonts/Fonts.h"
#include "reports/Documents.h"
#include "reports/Reports.h"
#include "tools/SampleData.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolBar>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// A single INFO row with id 1. Later tests look for its school name, its commune and its last
// value (the daira) in prepared pages, so changing any of these strings breaks those comparisons.
const QString kSchool = QStringLiteral("INSERT INTO INFO VALUES (1,'الجزائر وسط','مدرسة "
                                       "النور','2025/2026','الجزائر ','باب الوادي',0,'الدائرة س')");

// Beneficiaries with file numbers 1..n.
QString beneficiaries(int n, int firstNumber = 1) {
    // Builds one multi-row INSERT in which the number i + firstNumber appears both as the file
    // number and inside the names. For n = 2 the rows are ('1','اسم1','B',…) and
    // ('2','اسم2','A',…), because even i gives "B". A search for "اسم40" therefore finds file
    // number 40.
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows.append(QStringLiteral("('%1','اسم%1','%2','أب%1','وصي%1','اسم الوصي%1')")
                        .arg(i + firstNumber)
                        .arg(i % 2 ? "A" : "B"));
    // With n of zero the VALUES list would be empty, so a test that wants no beneficiaries seeds
    // only kSchool, as emptyListPrintsItsHeadings does.
    return QStringLiteral("INSERT INTO Benefis (Num_Dosier, Prenom_B, Categ, NomPer_B, Nomwassi, "
                          "Prenomwassi) VALUES ") +
           rows.join(',');
}

// A preview service that opens no window. It keeps each document it is asked to show so a test can
// count and inspect them, and it ignores the owning ReportComponents.
struct Captured : PreviewService {
    QList<PreparedDocument> shown;
    void show(PreparedDocument doc, ReportComponents&) override { shown.append(std::move(doc)); }
};

// The text items of a page that lie in a given band of columns/rows, by their content.
QStringList textsAt(const PreparedPage& page, double left, double top) {
    // Matches only on the item's top-left corner, within 0.01 mm to absorb sums such as 10 + 70 +
    // 10 + 6 * row. Width and height are not checked, so every text item sharing that corner is
    // returned, in page order.
    QStringList out;
    for (const PreparedItem& i : page.items)
        if (i.kind == PreparedItem::Text && qAbs(i.mm.left() - left) < 0.01 &&
            qAbs(i.mm.top() - top) < 0.01)
            out.append(i.text());
    return out;
}

// Whether pdftotext (poppler-utils) can read a PDF's text back: a Debian program, not at hand
// when the test programs run on Windows.
constexpr bool kPdfTextAvailable =
#ifdef Q_OS_WIN
    false;
#else
    true;
#endif

// The extra options go before the file name, and "-" sends the text to standard output. If
// pdftotext cannot start or runs past 30 seconds, the output is empty, so the callers' contains
// checks fail instead of the test hanging.
QString pdfText(const QString& pdf, const QStringList& extra = {}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), extra + QStringList{pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Presentation forms become plain letters; direction marks go.
    QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Drops the left-to-right and right-to-left marks and the embedding and override controls
    // U+202A–U+202E, so the extracted text compares equal to plain Qt strings.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    return text;
}

// Only the basic Arabic block counts, which is why pdfText first folds presentation forms back
// into these letters.
bool hasArabic(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]")));
}

// Where the ink of a prepared line starts, in millimetres below its item's top.
double inkTop(const PreparedItem& item, int line) {
    const layout::ShapedLine shaped = layout::shapeLine(
        item.lines[line], item.font, item.halign, item.rightToLeft,
        std::max(1.0, (item.mm.width() - 2 * layout::kInsetXMm) * layout::kPxPerMm));
    return item.baselineMm + line * item.lineHeightMm - shaped.inkAbove / layout::kPxPerMm;
}

// What a page prints, as rectangles in millimetres on the paper: the ink of each text item's
// letters, and the rules of each rectangle and framed box (four thin bands).
struct Ink {
    // The printed rectangle, in millimetres on the paper.
    QRectF mm;
    // Index into page.items, so the overlap check can skip a box's own letters and rules.
    int item = 0;
    // True for one of the four frame bands, false for a text item's letters.
    bool rule = false;
};
// Each Rect item or framed item adds four bands kFrameMm thick, centred on its edges and extended
// by half that thickness at both ends so they meet at the corners. With a 0.5 mm rule, a rectangle
// at (10, 10) sized 60 × 40 gets a top band at (9.75, 9.75) sized 60.5 × 0.5. A framed text item
// yields both its ink and its four rules.
QList<Ink> inkOf(const PreparedPage& page) {
    QList<Ink> out;
    const double w = layout::kFrameMm;
    for (int i = 0; i < page.items.size(); ++i) {
        const PreparedItem& item = page.items[i];
        if (item.kind == PreparedItem::Text) {
            const QRectF ink = layout::inkRect(item);
            // Empty text has an empty ink rectangle and is left out, so blank fields never count
            // as overlapping anything.
            if (!ink.isEmpty())
                out.append({ink, i, false});
        }
        if (item.kind == PreparedItem::Rect || item.frame) {
            const QRectF r = item.mm;
            for (const QRectF& rule :
                 {QRectF(r.left() - w / 2, r.top() - w / 2, r.width() + w, w),
                  QRectF(r.left() - w / 2, r.bottom() - w / 2, r.width() + w, w),
                  QRectF(r.left() - w / 2, r.top() - w / 2, w, r.height() + w),
                  QRectF(r.right() - w / 2, r.top() - w / 2, w, r.height() + w)})
                out.append({rule, i, true});
        }
    }
    return out;
}

// The fixed labels of a document description, by their text, with the box each stands in.
QHash<QString, TextBox> labelsOf(const ReportDocument& doc) {
    // Keyed by the label's text. When two boxes hold the same text, QHash::insert keeps the one
    // met last.
    QHash<QString, TextBox> out;
    for (const Band& band : doc.bands)
        for (const TextBox& box : band.texts)
            if (box.content.kind == Content::Literal && !box.content.text.startsWith(".."))
                out.insert(box.content.text, box);
    return out;
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // Built in start over the running program; cleanup resets it first.
    std::unique_ptr<ReportComponents> reports;
    // Set in start and ordered by Num_Dosier ascending. Tests move its current row to choose what
    // the single-row forms print.
    DataSet* b = nullptr;
    // A fixed date, so the printed date is the same on every run; lineNumbersRunOnAcrossPages
    // looks for shortDate(today) on the last page.
    const QDate today{2026, 12, 12};

    // The order matters. The seed SQL runs before the program starts, and the components are built
    // only after the program has started. An empty seed is used where fillStressData has already
    // written the database directly.
    void start(const QString& seed) {
        program->sql(seed);
        program->start();
        reports = std::make_unique<ReportComponents>(*dm);
        b = dm->BenefisTable;
        b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
    }

    // One of the six documents, prepared over the rows as its command would print them.
    PreparedDocument prepareDocument(int which) {
        // Index 0–5 maps to frxReport1–frxReport6. Moving to the first row and setting both form
        // datasets to CurrentRow makes the two forms (frxReport5 and frxReport6) print only the
        // first beneficiary.
        const QList<const ReportDocument*> docs{&reports->frxReport1, &reports->frxReport2,
                                                &reports->frxReport3, &reports->frxReport4,
                                                &reports->frxReport5, &reports->frxReport6};
        b->first();
        reports->frxDBDataset4->range = ReportBinding::CurrentRow;
        reports->frxDBDataset5->range = ReportBinding::CurrentRow;
        return reports->prepare(*docs[which], today);
    }

    void sixDocuments() {
        // Data rows named frxReport1–frxReport6 with indices 0–5, shared by every per-document
        // data function.
        QTest::addColumn<int>("document");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(QStringLiteral("frxReport%1").arg(i + 1))) << i;
    }

private slots:
    // A fresh program for each test, so seeds from earlier tests never accumulate.
    void init() { program = std::make_unique<TestProgram>(); }
    // The components are reset before the program they were built over.
    void cleanup() {
        reports.reset();
        program.reset();
    }

    void receiptsFillAcrossThenDown() {
        // With 13 beneficiaries the first page holds 12 receipts, 4 across and 3 down, and the
        // 13th starts the second page.
        start(kSchool + ";" + beneficiaries(13));
        const PreparedDocument d = reports->prepare(reports->frxReport4, today);
        QCOMPARE(d.pages.size(), 2);
        auto receiptOrigins = [](const PreparedPage& page) {
            QList<QPointF> at;
            for (const PreparedItem& i : page.items)
                if (i.kind == PreparedItem::Rect)
                    at.append(i.mm.topLeft() - QPointF(1, 0)); // the frame stands 1 mm in
            return at;
        };
        // Columns are 70 mm apart (x = 10, 80, 150, 220) and rows 52 mm apart (y = 10, 62, 114).
        // So first[3] ends the top row, first[4] begins the second, and first[11] is the last
        // cell.
        const QList<QPointF> first = receiptOrigins(d.pages[0]);
        QCOMPARE(first.size(), 12);
        QCOMPARE(first[0], QPointF(10, 10));
        QCOMPARE(first[3], QPointF(220, 10));
        QCOMPARE(first[4], QPointF(10, 62));
        QCOMPARE(first[11], QPointF(220, 114));
        QCOMPARE(receiptOrigins(d.pages[1]), QList<QPointF>{QPointF(10, 10)});
        // Row order: the first beneficiary at the left; file numbers with a 0 before them.
        QCOMPARE(textsAt(d.pages[0], 10 + 6, 10 + 40), QStringList{"01"});
        QCOMPARE(textsAt(d.pages[0], 220 + 6, 10 + 40), QStringList{"04"});
        QCOMPARE(textsAt(d.pages[1], 10 + 6, 10 + 40), QStringList{"013"});
        QCOMPARE(b->recNo(), 13); // the walk leaves the last row current
        // The school's name is sized to its text and grows leftwards from 69 mm.
        int schools = 0;
        // fmod(right − 10, 70) is the right edge's offset within its receipt column. A receipt at
        // x = 80 whose name ends at 149 gives fmod(139, 70) = 69. A width under 43 mm shows that
        // the item is sized to its text rather than to the column.
        for (const PreparedItem& i : d.pages[0].items) {
            if (i.text() != QStringLiteral("مدرسة النور"))
                continue;
            ++schools;
            QVERIFY(qAbs(std::fmod(i.mm.right() - 10, 70.0) - 69) < 0.01 && i.mm.width() < 43);
        }
        QCOMPARE(schools, 12);
    }

    void fileNumberFormats() {
        // File numbers with one, three and five digits, to see how each document pads them.
        start(kSchool + ";INSERT INTO Benefis (Num_Dosier) VALUES (7),(123),(12345)");
        QStringList list;
        // The nominal list pads to four digits (7 → "0007"; 12345 is left as is). The filter keeps
        // only those values, since other page texts start with neither.
        for (const QString& t : reports->prepare(reports->frxReport1, today).texts(0))
            if (t.startsWith('0') || t == "12345")
                list.append(t);
        QCOMPARE(list, (QStringList{"0007", "0123", "12345"}));
        const auto receipts = reports->prepare(reports->frxReport4, today);
        // The receipts put a single 0 before the number instead: 7 → "07" and 123 → "0123", read
        // at each receipt's origin plus (6, 40).
        QCOMPARE(textsAt(receipts.pages[0], 16, 50), QStringList{"07"});
        QCOMPARE(textsAt(receipts.pages[0], 86, 50), QStringList{"0123"});
        // The forms print the plain digits.
        b->first();
        reports->frxDBDataset4->range = ReportBinding::CurrentRow;
        QCOMPARE(textsAt(reports->prepare(reports->frxReport5, today).pages[0], 10 + 174, 10),
                 QStringList{"7"});
    }

    void emptyListPrintsItsHeadings() {
        // Only the school row is seeded, so no beneficiary rows are printed. The lists still give
        // one page with the title, the column heading and "1 / 1", but no count line, because that
        // band is left out when no row was printed.
        start(kSchool);
        for (const ReportDocument* doc :
             {&reports->frxReport1, &reports->frxReport2, &reports->frxReport3}) {
            const PreparedDocument d = reports->prepare(*doc, today);
            QCOMPARE(d.pages.size(), 1);
            const QStringList texts = d.texts(0);
            QVERIFY(texts.contains(QStringLiteral("مدرسة النور")));
            QVERIFY(texts.contains(QStringLiteral("رقم\nالملف")));
            QVERIFY(texts.contains(QStringLiteral("1 / 1")));
            QVERIFY(!texts.contains(QStringLiteral(": العدد ")));
        }
        // Receipts and forms give one blank page.
        QCOMPARE(reports->prepare(reports->frxReport4, today).pages.size(), 1);
        // An empty item list is the blank page.
        QVERIFY(reports->prepare(reports->frxReport4, today).pages[0].items.isEmpty());
        QCOMPARE(reports->prepare(reports->frxReport5, today).pages.size(), 1);
    }

    void lineNumbersRunOnAcrossPages() {
        start(kSchool + ";" + beneficiaries(60));
        const PreparedDocument d = reports->prepare(reports->frxReport1, today);
        // First page: 190 - 9 footer - 70 title - 10 header = 101 mm, 16 rows of 6; later pages 28.
        QCOMPARE(d.pages.size(), 3);
        // The line-number column is the 6 mm tall cells whose left edge is at 279 mm. The other
        // texts of a row are told apart by their left edge.
        auto numbers = [&](int page) {
            QList<int> out;
            for (const PreparedItem& i : d.pages[page].items)
                if (qAbs(i.mm.left() - 279) < 0.01 && i.mm.height() == 6)
                    out.append(i.text().toInt());
            return out;
        };
        // 16 + 28 = 44 rows fill two pages, and rows 45–60 (16 rows) go onto the third.
        QCOMPARE(numbers(0).size(), 16);
        QCOMPARE(numbers(1).first(), 17);
        QCOMPARE(numbers(1).size(), 28);
        QCOMPARE(numbers(2).last(), 60);
        QVERIFY(d.texts(1).contains(QStringLiteral("الرقم"))); // the header on every page
        QVERIFY(d.texts(2).contains(QStringLiteral("60")));    // the count in the closing band
        QVERIFY(d.texts(2).contains(QStringLiteral("3 / 3")));
        QVERIFY(d.texts(0).contains(QStringLiteral("1 / 3")));
        QVERIFY(d.texts(2).contains(shortDate(today)));
    }

    void guardianColumns() {
        // Three guardians: one with both names, one whose NomPer_B is two spaces, and one with
        // NULLs.
        start(kSchool +
              ";INSERT INTO Benefis (Num_Dosier, Nom_B, NomPer_B, Nomwassi, Prenomwassi) VALUES "
              "(1,'تلميذ','أحمد','وصي','سعيد'),(2,'تلميذ2','  "
              "','وصي2','سعيد2'),(3,'تلميذ3',NULL,'وصي3',NULL)");
        const PreparedDocument d = reports->prepare(reports->frxReport1, today);
        // Row r's top is the 10 mm margin, the 70 mm title, the 10 mm heading and 6 mm per row.
        auto cell = [&](double left, int row) {
            return textsAt(d.pages[0], 10 + left, 10 + 70 + 10 + 6 * row);
        };
        // The test expects column 98 to show Nom_B on the first row but Nomwassi on the two rows
        // whose NomPer_B is blank or NULL.
        QCOMPARE(cell(98, 0), QStringList{"تلميذ"});
        // Column 74 joins NomPer_B and Prenomwassi with nothing between them. Spaces are kept, and
        // NULLs give an empty cell.
        QCOMPARE(cell(74, 0), QStringList{"أحمدسعيد"});
        QCOMPARE(cell(98, 1), QStringList{"وصي2"});
        QCOMPARE(cell(74, 1), QStringList{"  سعيد2"});
        QCOMPARE(cell(98, 2), QStringList{"وصي3"});
        QCOMPARE(cell(74, 2), QStringList{""});
        // The school's daira and commune on every row.
        QCOMPARE(cell(245, 2), QStringList{"الدائرة س"});
        QCOMPARE(cell(228, 2), QStringList{"باب الوادي"});
    }

    void formsOnePagePerRowAndSingleFormKeepsTheRow() {
        // Five beneficiaries; the current row is set to the third before the single form is
        // prepared.
        start(kSchool + ";" + beneficiaries(5));
        b->setRecNo(3);
        reports->frxDBDataset4->range = ReportBinding::CurrentRow;
        const PreparedDocument single = reports->prepare(reports->frxReport5, today);
        QCOMPARE(single.pages.size(), 1);
        // Preparing a single-row form leaves the current row where it was.
        QCOMPARE(b->recNo(), 3);
        QCOMPARE(textsAt(single.pages[0], 184, 10), QStringList{"3"});
        int texts = 0, rects = 0;
        for (const PreparedItem& i : single.pages[0].items)
            (i.kind == PreparedItem::Text ? texts : rects)++;
        // Pins the form's layout: 71 text items and 6 other items.
        QCOMPARE(texts, 71);
        QCOMPARE(rects, 6);
        // The declaration shows whole: every line of it stands entirely inside its box.
        const PreparedItem* declaration = nullptr;
        for (const PreparedItem& i : single.pages[0].items)
            if (i.lines.value(0).startsWith(QStringLiteral("أصرح")))
                declaration = &i;
        QVERIFY(declaration);
        QVERIFY(declaration->lines.last().endsWith(QStringLiteral("ذات الطابع شخصي.")));
        // The inset plus the height of all its lines fits within the box, so no line of the
        // declaration is cut.
        QVERIFY(layout::kInsetYMm + declaration->lines.size() * declaration->lineHeightMm <=
                declaration->mm.height());
        // With AllFromFirst, the form prints one page per row from the first, and the walk leaves
        // the last row current.
        reports->frxDBDataset4->range = ReportBinding::AllFromFirst;
        const PreparedDocument all = reports->prepare(reports->frxReport5, today);
        QCOMPARE(all.pages.size(), 5);
        QCOMPARE(textsAt(all.pages[4], 184, 10), QStringList{"5"});
        QCOMPARE(b->recNo(), 5);
        // Model 02: fifteen values and nothing else.
        b->setRecNo(2);
        reports->frxDBDataset5->range = ReportBinding::CurrentRow;
        // frxReport6 follows frxDBDataset5 and the current row, here the second.
        const PreparedDocument partial = reports->prepare(reports->frxReport6, today);
        QCOMPARE(partial.pages.size(), 1);
        QCOMPARE(partial.pages[0].items.size(), 15);
        QCOMPARE(textsAt(partial.pages[0], 182, 10), QStringList{"2"});
    }

    void longTextsAreCutAtTheirBoxAndMissingSchoolLeavesBlanks() {
        // No INFO row is seeded. The pupil's name is two 40-letter words, far wider than its
        // column.
        start("INSERT INTO Benefis (Num_Dosier, Nom_B) VALUES (1, '" + QString(40, QChar(0x0628)) +
              " " + QString(40, QChar(0x062A)) + "')");
        const PreparedDocument d = reports->prepare(reports->frxReport1, today);
        for (const PreparedItem& i : d.pages[0].items) {
            if (i.kind != PreparedItem::Text)
                continue;
            // No line starts below its box: rows never grow.
            QVERIFY(layout::kInsetYMm + (i.lines.size() - 1) * i.lineHeightMm < i.mm.height());
            // A line whose ink would start below the box is not written at all.
            for (int line = 0; line < i.lines.size(); ++line)
                QVERIFY2(inkTop(i, line) < i.mm.height(), qPrintable(i.lines[line]));
        }
        // The long name is condensed to the floor and then cut: its second word is not on the
        // page, hidden or not.
        bool cut = false;
        for (const PreparedItem& i : d.pages[0].items)
            if (i.text().startsWith(QString(40, QChar(0x0628)))) {
                cut = true;
                QCOMPARE(i.lines.size(), 1);
                QCOMPARE(i.font.stretch, layout::kMinStretch);
            }
        QVERIFY(cut);
        // Where the school data would print, the item holds empty text.
        QVERIFY(textsAt(d.pages[0], 10 + 160, 10 + 23).value(0).isEmpty()); // no INFO row: blank
    }

    void underlineRunsUnderTheWholeArabicLine() {
        // One beneficiary, so that a signature line appears on the first page.
        start(kSchool + ";" + beneficiaries(1));
        const PreparedDocument d = reports->prepare(reports->frxReport1, today);
        PreparedPage signature;
        for (const PreparedItem& i : d.pages[0].items)
            if (i.text().startsWith(QStringLiteral("مدير المتوسطة")))
                signature.items.append(i);
        QCOMPARE(signature.items.size(), 1);
        // A4 landscape at 8 px per mm gives a 2376 × 1680 image holding only the signature item.
        const double pxPerMm = 8;
        QImage image(QSize(297, 210) * pxPerMm, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintPage(painter, signature, pxPerMm);
        }
        // The rule is the longest run of dark pixels in a row; the letters stand above it.
        auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        int ruleY = -1, ruleLeft = 0, ruleRight = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0, best = 0, bestLeft = 0;
            for (int x = 0; x < image.width(); ++x) {
                // run counts consecutive dark pixels, and best and bestLeft keep the longest run
                // of the row and where it starts.
                run = dark(x, y) ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    bestLeft = x - run + 1;
                }
            }
            // A run must exceed 100 px (12.5 mm) to count as the rule, which keeps letter strokes
            // out. A later row replaces the rule only when its run is strictly longer.
            if (best > 100 && best > ruleRight - ruleLeft) {
                ruleY = y;
                ruleLeft = bestLeft;
                ruleRight = bestLeft + best - 1;
            }
        }
        QVERIFY(ruleY > 0);
        int inkLeft = image.width(), inkRight = -1;
        // Stopping two rows above the rule leaves its antialiased edge out of the letters' extent.
        for (int y = 0; y < ruleY - 2; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(x, y)) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        const int tolerance = int(pxPerMm); // one millimetre
        QVERIFY2(qAbs(ruleLeft - inkLeft) <= tolerance && qAbs(ruleRight - inkRight) <= tolerance,
                 qPrintable(QStringLiteral("rule %1..%2, letters %3..%4")
                                .arg(ruleLeft)
                                .arg(ruleRight)
                                .arg(inkLeft)
                                .arg(inkRight)));
    }

    void lettersKeepToTheirBoxes_data() { sixDocuments(); }
    void lettersKeepToTheirBoxes() {
        // Every text box holding Arabic letters is painted as printed and again in a box 10 mm
        // taller; what the real box cuts off shows as ink missing from the first picture.
        QFETCH(int, document);
        start(kSchool + ";" + beneficiaries(3));
        const double pxPerMm = 12;
        // Paints one item alone into a greyscale image covering frame at 12 px per mm, with its
        // frame and background cleared so that only letters leave ink. It returns the total
        // darkness, the sum of 255 − grey over every pixel.
        auto ink = [&](const PreparedItem& item, const QRectF& frame) {
            QImage image((frame.size() * pxPerMm).toSize(), QImage::Format_Grayscale8);
            image.fill(Qt::white);
            PreparedPage page;
            page.items.append(item);
            page.items.last().frame = false;
            page.items.last().background = QColor();
            {
                QPainter painter(&image);
                painter.translate(-frame.topLeft() * pxPerMm);
                paintPage(painter, page, pxPerMm);
            }
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                const uchar* line = image.constScanLine(y);
                for (int x = 0; x < image.width(); ++x)
                    sum += 255 - line[x];
            }
            return sum;
        };
        const PreparedDocument d = prepareDocument(document);
        QStringList cut;
        int boxes = 0;
        for (const PreparedItem& item : d.pages[0].items) {
            // A text longer than its box keeps its last line cut, as it must.
            if (item.kind != PreparedItem::Text || !hasArabic(item.text()) ||
                (item.lines.size() > 1 &&
                 layout::kInsetYMm + item.lines.size() * item.lineHeightMm > item.mm.height()))
                continue;
            ++boxes;
            PreparedItem roomy = item;
            // Vertically centred boxes grow by 5 mm at top and bottom so their text stays where it
            // was. Other boxes grow 10 mm downward only.
            roomy.mm.adjust(0, item.vcenter ? -5 : 0, 0, item.vcenter ? 5 : 10);
            // Both paintings use this same frame, with a 10 mm margin around the grown box, so
            // their sums cover the same area.
            const QRectF frame = roomy.mm.adjusted(-10, -10, 10, 10);
            const qint64 shown = ink(item, frame), whole = ink(roomy, frame);
            // A box passes when its ink is within 0.5 % of the ink of the roomy painting.
            if (shown < whole * 0.995)
                cut.append(item.text());
        }
        QVERIFY(boxes > 0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    void stressRegisterKeepsEveryValueOffItsNeighbours_data() { sixDocuments(); }
    void stressRegisterKeepsEveryValueOffItsNeighbours() {
        // Every field at its full width, in Arabic, Latin letters, mixed, and empty: no ink of
        // one box meets the ink of another or a rule (beyond a box's own frame), and no ink leaves
        // the paper. The one run-over the documents allow: the receipt's school name may run
        // over the commune beside it.
        QFETCH(int, document);
        // Stress data is written straight into the database file, so start gets an empty seed.
        fillStressData(program->databasePath(), 4);
        start({});
        // The forms print every row, while model 02 prints only the first.
        reports->frxDBDataset4->range = ReportBinding::AllFromFirst;
        const QList<const ReportDocument*> docs{&reports->frxReport1, &reports->frxReport2,
                                                &reports->frxReport3, &reports->frxReport4,
                                                &reports->frxReport5, &reports->frxReport6};
        b->first();
        reports->frxDBDataset5->range = ReportBinding::CurrentRow;
        const PreparedDocument d = reports->prepare(*docs[document], today);
        QVERIFY(d.rowsPrinted >= 1);
        const QString school = program->scalar("SELECT NomEtab FROM INFO");
        const QString commune = program->scalar("SELECT Commune FROM INFO");
        QStringList faults;
        int checked = 0;
        for (const PreparedPage& page : d.pages) {
            const QList<Ink> ink = inkOf(page);
            const QRectF paper(QPointF(0, 0), page.paperMm);
            // Every ink rectangle, rules included, must lie on the paper. After that only letters
            // are compared against the others.
            for (int a = 0; a < ink.size(); ++a) {
                const PreparedItem& first = page.items[ink[a].item];
                if (!paper.contains(ink[a].mm))
                    faults.append(QStringLiteral("off the paper: %1").arg(first.text()));
                if (ink[a].rule)
                    continue;
                ++checked;
                for (int c = 0; c < ink.size(); ++c) {
                    // Skips the same ink, the same item's letters and rules, and letter pairs
                    // already checked from the other side. Rules are always checked, since they
                    // are never a.
                    if (c == a || ink[c].item == ink[a].item || (!ink[c].rule && c < a))
                        continue;
                    const QRectF both = ink[a].mm.intersected(ink[c].mm);
                    // Overlaps narrower or shorter than 0.05 mm are treated as touching, not
                    // overlapping.
                    if (both.width() < 0.05 || both.height() < 0.05)
                        continue;
                    const PreparedItem& second = page.items[ink[c].item];
                    const QSet<QString> pair{first.text(), second.text()};
                    // Index 3 is the receipts, and this exception covers only the school and
                    // commune pair.
                    if (document == 3 && pair == QSet<QString>{school, commune})
                        continue;
                    faults.append(QStringLiteral("%1 | %2 at %3,%4 mm")
                                      .arg(first.text(), ink[c].rule ? "(rule)" : second.text())
                                      .arg(both.left(), 0, 'f', 1)
                                      .arg(both.top(), 0, 'f', 1));
                }
            }
        }
        QVERIFY(checked > 10);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        if (document == 3) {
            // The school's name, condensed and cut, stays within its receipt's frame.
            for (const PreparedItem& i : d.pages[0].items)
                if (i.text() == school) {
                    // The offset of the name's left edge within its 70 mm receipt column. A
                    // receipt at 80 whose name starts at 81 gives 1, the frame's inset. The 1e-6
                    // allows for rounding.
                    const double column = std::fmod(i.mm.left() - 10, 70.0);
                    QVERIFY2(column >= 1 - 1e-6, qPrintable(QString::number(column)));
                    QVERIFY(i.font.stretch >= layout::kMinStretch);
                }
        }
    }

    void labelsKeepTheirSizeAndWidth_data() {
        // Twelve rows: each document once with the three sample beneficiaries and once with stress
        // data.
        QTest::addColumn<int>("document");
        QTest::addColumn<bool>("stress");
        for (int i = 0; i < 6; ++i) {
            QTest::newRow(qPrintable(QStringLiteral("frxReport%1 sample").arg(i + 1)))
                << i << false;
            QTest::newRow(qPrintable(QStringLiteral("frxReport%1 stress").arg(i + 1))) << i << true;
        }
    }
    void labelsKeepTheirSizeAndWidth() {
        // Every fixed label prints at its own size, condensed to no less than 85 % of its
        // face's width, and the labels of one line (one top, height and size) share a baseline.
        QFETCH(int, document);
        QFETCH(bool, stress);
        if (stress) {
            fillStressData(program->databasePath(), 1);
            start({});
        } else {
            start(kSchool + ";" + beneficiaries(3));
        }
        const PreparedDocument d = prepareDocument(document);
        // Built in the same order as frxReport1–frxReport6, so docs[document] describes the
        // document just prepared.
        const QList<ReportDocument> docs{
            nominalList(),    nominalListByCategory(), nominalListByEstablishment(),
            filingReceipts(), informationForm01(),     partialForm02()};
        const QHash<QString, TextBox> labels = labelsOf(docs[document]);
        QStringList faults;
        int smallest = 100;
        // Labels on one line share a key made of their top, box height and point size. Vertically
        // centred labels are left out.
        QMap<QString, QList<double>> baselines; // by line: top, height, size
        for (const PreparedItem& i : d.pages[0].items) {
            if (i.kind != PreparedItem::Text || !labels.contains(i.text()))
                continue;
            const TextBox& box = labels[i.text()];
            smallest = std::min(smallest, i.font.stretch);
            // Reports any label condensed below kMinLabelStretch or printed at a size other than
            // its box's.
            if (i.font.stretch < layout::kMinLabelStretch || i.font.points != box.font.points)
                faults.append(QStringLiteral("%1: %2 %, %3 pt of %4")
                                  .arg(i.text())
                                  .arg(i.font.stretch)
                                  .arg(i.font.points)
                                  .arg(box.font.points));
            if (!box.vcenter)
                baselines[QStringLiteral("%1 %2 %3")
                              .arg(i.mm.top())
                              .arg(box.mm.height())
                              .arg(box.font.points)]
                    .append(i.mm.top() + i.baselineMm);
        }
        // smallest stays 100 when no label matched. So this passes only when the description has
        // labels, or is model 02 (index 5), which has none, and no matched label is stretched past
        // 100 %.
        QCOMPARE(smallest <= 100, !labels.isEmpty() || document == 5);
        for (auto it = baselines.constBegin(); it != baselines.constEnd(); ++it) {
            const auto [low, high] = std::minmax_element(it->begin(), it->end());
            // Baselines on one line may differ by up to 0.3 mm.
            if (*high - *low > 0.3)
                faults.append(QStringLiteral("line %1: baselines %2 mm apart")
                                  .arg(it.key())
                                  .arg(*high - *low));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void lamAlefDrawsAsBefore() {
        // The lam-alef composite drawn in place of the joined pair leaves the page as it was:
        // painted with the face's own two glyphs, the same pixels.
        const FontSpec face{QStringLiteral("Traditional Arabic"), 16, FontStyle::Bold};
        const QString text = QStringLiteral("الولاية للأم لإسناد");
        // Shapes the text with the engine's own lam-alef handling, left to right and right aligned
        // in a 40 mm line.
        const layout::ShapedLine joined =
            layout::shapeLine(text, face, Qt::AlignRight, false, 40 * layout::kPxPerMm);
        // The reference is Qt's own layout of the same text with the same direction, alignment and
        // width, which draws each pair as the face shapes it.
        QTextLayout tl(text, layout::font(face));
        QTextOption opt;
        opt.setTextDirection(Qt::LeftToRight);
        opt.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        tl.setTextOption(opt);
        tl.beginLayout();
        tl.createLine().setLineWidth(40 * layout::kPxPerMm);
        tl.endLayout();
        const QList<QGlyphRun> pairs = tl.glyphRuns();
        qsizetype glyphsJoined = 0, glyphsPairs = 0;
        for (const QGlyphRun& r : joined.runs)
            glyphsJoined += r.glyphIndexes().size();
        for (const QGlyphRun& r : pairs)
            glyphsPairs += r.glyphIndexes().size();
        QCOMPARE(glyphsJoined, glyphsPairs - 3); // three pairs became three glyphs
        auto paint = [](const QList<QGlyphRun>& runs) {
            // The scale of 0.4 puts the baseline at y = 200 px. Both images are painted the same
            // way so they compare pixel for pixel.
            QImage image(2000, 400, QImage::Format_Grayscale8);
            image.fill(Qt::white);
            QPainter p(&image);
            p.scale(0.4, 0.4);
            for (const QGlyphRun& r : runs)
                p.drawGlyphRun(QPointF(0, 500), r);
            p.end();
            return image;
        };
        const QImage a = paint(joined.runs), b = paint(pairs);
        qint64 differ = 0, ink = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const int pa = qGray(a.pixel(x, y)), pb = qGray(b.pixel(x, y));
                ink += pb < 128;
                // A pixel counts as changed when its grey level moves by more than 64. Ink is
                // counted on the reference only.
                differ += qAbs(pa - pb) > 64;
            }
        // At least 1000 dark reference pixels ensures there was something to compare. The images
        // pass when fewer than 1 % of those pixels changed.
        QVERIFY(ink > 1000);
        QVERIFY2(differ < ink / 100, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(ink)));
    }

    void everyLabelWordInThePdf_data() { sixDocuments(); }
    void everyLabelWordInThePdf() {
        // pdftotext finds every word of every fixed label: nothing is cut or wrapped away.
        QFETCH(int, document);
        start(kSchool + ";" + beneficiaries(3));
        const PreparedDocument d = prepareDocument(document);
        const QString pdf = program->dir.filePath(QStringLiteral("labels.pdf"));
        // The export runs even where pdftotext is unavailable; only the read-back is skipped.
        reports->frxPDFExport1.write(d, pdf);
        if (!kPdfTextAvailable)
            QSKIP("pdftotext, which reads the PDF back, is a Debian program");
        // Only page 1 is read back, since it is the page that carries every heading.
        const QString text = pdfText(pdf, {QStringLiteral("-l"), QStringLiteral("1")});
        const QList<ReportDocument> docs{
            nominalList(),    nominalListByCategory(), nominalListByEstablishment(),
            filingReceipts(), informationForm01(),     partialForm02()};
        const QRegularExpression blank(QStringLiteral("\\s+"));
        const QRegularExpression punctuation(QStringLiteral("[:/().،\\-]"));
        QStringList missing;
        int words = 0;
        for (const Band& band : docs[document].bands) {
            // With no rows printed the closing band is left out, so its labels are not expected.
            if (band.kind == Band::Closing && d.rowsPrinted == 0)
                continue;
            for (const TextBox& box : band.texts) {
                if (box.content.kind != Content::Literal)
                    continue;
                // Each label is split into words, and each word into pieces at its punctuation.
                // Only pieces with Arabic letters are looked for, anywhere in the page's text.
                for (QString word : box.content.text.split(blank, Qt::SkipEmptyParts)) {
                    // Punctuation stands apart in the extracted text.
                    for (const QString& part : word.replace(punctuation, QStringLiteral(" "))
                                                   .split(blank, Qt::SkipEmptyParts)) {
                        if (!hasArabic(part))
                            continue;
                        ++words;
                        if (!text.contains(part))
                            missing.append(part);
                    }
                }
            }
        }
        QCOMPARE(words > 0, document != 5); // model 02 prints values only
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void dateWithoutDirectionMarks_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("printed");
        // Arabic Algerian dates drop the leading zeros, while French and C keep two-digit day and
        // month. Because the comparison is of plain strings, any direction mark in the result
        // fails it.
        QTest::newRow("ar_DZ") << "ar_DZ"
                               << "5/3/2026";
        QTest::newRow("fr_DZ") << "fr_DZ"
                               << "05/03/2026";
        QTest::newRow("C") << "C"
                           << "05/03/2026";
    }
    void dateWithoutDirectionMarks() {
        QFETCH(QString, locale);
        QFETCH(QString, printed);
        QCOMPARE(shortDate(QDate(2026, 3, 5), QLocale(locale)), printed);
    }

    void showReportGoesThroughThePreviewSeam() {
        // With two beneficiaries, the receipts preview reports two rows printed.
        start(kSchool + ";" + beneficiaries(2));
        Captured preview;
        setPreviewService(&preview);
        reports->ShowReport(reports->frxReport1);
        reports->ShowReport(reports->frxReport4);
        // Put back before the checks, so a failing check cannot leave the capture installed for
        // later tests.
        setPreviewService(nullptr);
        QCOMPARE(preview.shown.size(), 2);
        QCOMPARE(preview.shown[0].name, QStringLiteral("frxReport1"));
        QCOMPARE(preview.shown[1].rowsPrinted, 2);
    }

    void previewAsAClerkWorksInIt() {
        // Through the preview seam, the real preview window, 800 pixels wide as on a small
        // screen, with the program's own window font.
        start(kSchool + ";" + beneficiaries(60));
        registerFonts();
        const QFont appFont = QApplication::font();
        // The previous application font is saved and restored at the end, so later tests keep
        // their own.
        QApplication::setFont(windowsFont(QStringLiteral("Tahoma"), 8));
        // Opens the real preview window for each document shown, lets the current work run on it,
        // then accepts it to close. work is reassigned before each ShowReport.
        struct Clerk : PreviewService {
            std::function<void(PreviewWindow&)> work;
            void show(PreparedDocument doc, ReportComponents& owner) override {
                PreviewWindow window(std::move(doc), &owner.frxPDFExport1);
                window.setWindowState(Qt::WindowNoState);
                window.resize(800, 600);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                work(window);
                window.accept();
            }
        } clerk;
        setPreviewService(&clerk);
        clerk.work = [&](PreviewWindow& w) {
            // Every command of both rows shows whole inside its bar.
            const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
            QCOMPARE(bars.size(), 2);
            // Each action's widget must exist, be visible and lie wholly inside its toolbar, at
            // 800 px wide.
            for (QToolBar* bar : bars)
                for (QAction* a : bar->actions()) {
                    QWidget* shown = bar->widgetForAction(a);
                    QVERIFY2(shown && shown->isVisible() && bar->rect().contains(shown->geometry()),
                             qPrintable(a->text()));
                }
            auto* scroll = w.findChild<QScrollArea*>();
            QScrollBar* vertical = scroll->verticalScrollBar();
            // Maps the search highlight from page coordinates into the viewport and requires it to
            // fit there whole.
            auto matchShown = [&] {
                auto* view = qobject_cast<PageView*>(scroll->widget());
                const QRect at = view->toPixels(view->highlight()).toRect();
                const QRect inViewport(view->mapTo(scroll->viewport(), at.topLeft()), at.size());
                return scroll->viewport()->rect().contains(inViewport);
            };
            // A search goes to its match's page and scrolls it into view.
            w.setZoom(2);
            // Row 40 lies on the second page (index 1): the first page holds rows 1–16 and the
            // second rows 17–44.
            QVERIFY(w.find(QStringLiteral("اسم40")));
            QCOMPARE(w.currentPage(), 1);
            QVERIFY(vertical->value() > 0);
            QVERIFY(matchShown());
            // ... and says so when there is none.
            QVERIFY(!w.find(QStringLiteral("لا شيء كهذا")));
            QVERIFY(w.message().contains(QStringLiteral("لا شيء كهذا")));
            // Another page shows from its top.
            vertical->setValue(vertical->maximum());
            w.nextPage();
            QCOMPARE(w.currentPage(), 2);
            QCOMPARE(vertical->value(), vertical->minimum());
            // The clerk types a page number.
            auto* number = w.findChild<QSpinBox*>(QStringLiteral("PreviewPageNumber"));
            number->setFocus();
            number->selectAll();
            // The spin box counts pages from 1, so typing 1 shows page index 0.
            QTest::keyClicks(number, QStringLiteral("1"));
            QTest::keyClick(number, Qt::Key_Return);
            QCOMPARE(w.currentPage(), 0);
            // Fit to width and to the page.
            QWidget* page = scroll->widget();
            w.fitWidth();
            QVERIFY(page->width() <= scroll->viewport()->width());
            // Fit to width fills between 90 % and 100 % of the viewport's width.
            QVERIFY(page->width() > scroll->viewport()->width() * 0.9);
            w.fitPage();
            QApplication::processEvents(); // the scroll bars go once the page is laid out
            QVERIFY(page->width() <= scroll->viewport()->width() &&
                    page->height() <= scroll->viewport()->height());
            // Fit to page keeps both sides within the viewport and fills at least one of them to
            // over 90 %.
            QVERIFY(page->height() > scroll->viewport()->height() * 0.9 ||
                    page->width() > scroll->viewport()->width() * 0.9);
            // Printing keeps the orientation chosen in the page setup.
            w.setUpPrinter();
            // Before any page setup the printer takes the document's landscape paper.
            QCOMPARE(w.printer().pageLayout().orientation(), QPageLayout::Landscape);
            w.applyPageSetup(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10)));
            w.setUpPrinter();
            QCOMPARE(w.printer().pageLayout().orientation(), QPageLayout::Portrait);
        };
        reports->ShowReport(reports->frxReport1);

        // Thumbnails: one for every page, drawn as the list shows them.
        reports->frxDBDataset4->range = ReportBinding::AllFromFirst;
        clerk.work = [&](PreviewWindow& w) {
            auto* thumbs = w.findChild<QListView*>(QStringLiteral("PreviewThumbnails"));
            QCOMPARE(thumbs->model()->rowCount(), 60);
            // Thumbnails are drawn only when shown. None is drawn while its tab is closed, fewer
            // than 20 when the list first paints, and still fewer than 40 after scrolling to the
            // end.
            QCOMPARE(w.thumbnailsDrawn(), 0); // the pages tab is not open
            w.findChild<QTabWidget*>()->setCurrentWidget(thumbs);
            thumbs->viewport()->repaint();
            const int first = w.thumbnailsDrawn();
            QVERIFY(first > 0 && first < 20);
            thumbs->scrollToBottom();
            thumbs->viewport()->repaint();
            QVERIFY(w.thumbnailsDrawn() > first && w.thumbnailsDrawn() < 40);
            // Choosing a thumbnail shows its page.
            thumbs->setCurrentIndex(thumbs->model()->index(59, 0));
            QCOMPARE(w.currentPage(), 59);
        };
        reports->ShowReport(reports->frxReport5);
        setPreviewService(nullptr);
        QApplication::setFont(appFont);
    }

    void savedDocuments() {
        start(kSchool + ";" + beneficiaries(3));
        const PreparedDocument d = reports->prepare(reports->frxReport1, today);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        savePrepared(d, &buffer);
        buffer.seek(0);
        // A round trip through memory keeps the page count, the first page's texts and an item's
        // rectangle.
        const PreparedDocument back = loadPrepared(&buffer);
        QCOMPARE(back.pages.size(), d.pages.size());
        QCOMPARE(back.texts(0), d.texts(0));
        QCOMPARE(back.pages[0].items[3].mm, d.pages[0].items[3].mm);
        // Damaged, foreign or of another version: refused with a message.
        QByteArray bytes = buffer.data();
        QByteArray other = bytes;
        other[11] = char(9); // the version number
        // Three inputs that loadPrepared must refuse: the first half of the bytes, unrelated text,
        // and the saved bytes with byte 11 changed.
        for (const QByteArray& bad :
             {bytes.left(bytes.size() / 2), QByteArray("not a document"), other}) {
            QBuffer in;
            in.setData(bad);
            in.open(QIODevice::ReadOnly);
            try {
                // Returning normally reaches QFAIL. Each refusal has to come as a ReportError with
                // a message.
                loadPrepared(&in);
                QFAIL("a bad document was read");
            } catch (const ReportError& e) {
                QVERIFY(!e.message().isEmpty());
            }
        }
    }

    void pdfFiles() {
        // 14 rows fit on the first page (up to 16), so the footer reads "1 / 1" and the last file
        // number prints as "0014".
        start(kSchool + ";" + beneficiaries(14));
        const PreparedDocument list = reports->prepare(reports->frxReport1, today);
        const QString pdf = program->dir.filePath("list.pdf");
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        // A file already at the path is overwritten.
        reports->frxPDFExport1.write(list, pdf); // replaced without a question
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(8), QByteArray("%PDF-1.7"));
        f.close();
        if (!kPdfTextAvailable)
            QSKIP("pdftotext, which reads the PDF back, is a Debian program");
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("الجمهورية الجزائرية الديمقراطية الشعبية")),
                 qPrintable(text.left(300)));
        QVERIFY(text.contains(QStringLiteral("مدرسة النور")));
        QVERIFY(text.contains(QStringLiteral("0014")));

        // Positions: the page footer box stands at 252 mm from the printable area's left edge.
        const QString bbox =
            pdfText(pdf, {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1")});
        // Captures xMin, yMin, xMax, yMax and the word from each word element of pdftotext's -bbox
        // output. Coordinates are in points from the page's top left.
        const QRegularExpression word(QStringLiteral(
            R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        QMap<QString, QList<QRectF>> words;
        for (auto it = word.globalMatch(bbox); it.hasNext();) {
            const auto m = it.next();
            words[m.captured(5)].append(
                QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
        }
        // Points per millimetre, about 2.835.
        const double mm = 72 / 25.4;
        QRectF slash;
        for (const QRectF& r : words.value("/"))
            if (r.top() > 185 * mm)
                slash = r; // the page footer's "1 / 1"
        QVERIFY(slash.isValid());
        // The slash has to start between 262 and 270 mm from the paper's left edge: the 10 mm
        // margin, the 252 mm offset and up to 8 mm into the box.
        QVERIFY2(slash.left() > (10 + 252) * mm && slash.left() < (10 + 252 + 8) * mm,
                 qPrintable(QString::number(slash.left())));
        // ": مديرية التربية لولاية" keeps its colon at its left end: the box reads left to right
        // in stored order, so every Arabic glyph of the label stands right of the colon.
        const QRectF labelBox(QPointF((10 + 234) * mm, (10 + 13) * mm),
                              QPointF((10 + 270) * mm, (10 + 20) * mm));
        QRectF colon;
        QList<QRectF> glyphs;
        for (auto it = words.constBegin(); it != words.constEnd(); ++it)
            for (const QRectF& r : it.value())
                if (labelBox.contains(r.center())) {
                    if (it.key() == ":")
                        colon = r;
                    else
                        glyphs.append(r);
                }
        QVERIFY(colon.isValid());
        QVERIFY(glyphs.size() > 10);
        // Allows half a point of overlap between the colon and the first glyph.
        for (const QRectF& g : glyphs)
            QVERIFY2(g.left() >= colon.right() - 0.5,
                     qPrintable(QStringLiteral("%1 < %2").arg(g.left()).arg(colon.right())));

        // A folder without write access: the export says so.
        try {
            // A path in a folder that cannot be created, so the export has to report the failure
            // with a ReportError.
            reports->frxPDFExport1.write(list, "/proc/zarvik/list.pdf");
            QFAIL("the PDF was written");
        } catch (const ReportError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("تعذرت كتابة الملف")));
        }
    }

    void previewWindow() {
        // 40 rows give two pages: 16 on the first and 24 on the second.
        start(kSchool + ";" + beneficiaries(40));
        PreviewWindow w(reports->prepare(reports->frxReport1, today), &reports->frxPDFExport1);
        QCOMPARE(w.currentPage(), 0);
        QCOMPARE(w.zoom(), 1.0);
        w.lastPage();
        QCOMPARE(w.currentPage(), 1);
        w.firstPage();
        // priorPage on the first page stays there instead of wrapping.
        w.priorPage();
        QCOMPARE(w.currentPage(), 0);
        QVERIFY(w.find(QStringLiteral("اسم40")));
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(!w.find(QStringLiteral("nothing like this")));
        w.setZoom(2);
        QCOMPARE(w.zoom(), 2.0);
        // PDF export through the preview, to the name the clerk confirms.
        const QString pdf = program->dir.filePath("preview.pdf");
        program->dialogs.fileNames.enqueue(pdf);
        w.exportPdf();
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(program->dialogs.shown.last().caption, QStringLiteral(".pdf"));
        // Printing on a PDF printer puts every page on paper of the page's size.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(program->dir.filePath("printed.pdf"));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setFullPage(true);
        // The range 1 to 2 covers both pages, as the checks for row 40 and the "2 / 2" footer of
        // the second page show.
        w.printTo(printer, 1, 2);
        QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);
        if (kPdfTextAvailable) {
            const QString printed = pdfText(printer.outputFileName());
            QVERIFY(printed.contains(QStringLiteral("اسم40")));
            QVERIFY(
                printed.contains(QRegularExpression(QStringLiteral("(^|\\s)2\\s*/\\s*2(\\s|$)"))));
        }
        // A damaged saved document is refused in the preview, which keeps its pages.
        const QString bad = program->dir.filePath("bad.zrp");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Made-up content that loadPrepared cannot read as a saved document.
        f.write("ZARVIKPD garbage");
        f.close();
        program->dialogs.fileNames.enqueue(bad);
        w.openDocument();
        QVERIFY(!program->dialogs.texts("error").isEmpty());
        // After the error dialog, the window keeps the two pages it already had.
        QCOMPARE(w.document().pages.size(), 2);
    }
};

// Runs every private slot of TestReports as a test, with init before each one and cleanup after.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
