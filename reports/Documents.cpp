/*
 * Builds the fixed descriptions of six printed documents: three landscape nominal lists that share
 * one layout and differ in a few offsets and an optional title line, a landscape sheet of filing
 * receipts printed four across, and two A4 portrait forms with one beneficiary to a page. Small
 * helpers turn millimetre coordinates, a content and a face into text boxes, and the field helpers
 * tie each value to a named binding. Each builder assembles its bands and returns a ReportDocument
 * by value, and no builder keeps state between calls, so a document can be rebuilt any number of
 * times.
 */
#include "reports/Documents.h"

namespace zarvik {

namespace {

// Family names shared by all builders, in the Windows spelling FontSpec carries.
const QString kTNR = QStringLiteral("Times New Roman");
const QString kTA = QStringLiteral("Traditional Arabic");
const QString kSA = QStringLiteral("Simplified Arabic");
const QString kArial = QStringLiteral("Arial");

// Stretch stays at its default of 100 percent, so any condensing to fit a box is left to the
// engine.
FontSpec font(const QString& family, double pt, FontStyle style = FontStyle::Regular) {
    return {family, pt, style};
}
FontSpec bold(const QString& family, double pt) {
    return {family, pt, FontStyle::Bold};
}

// l and t are the box's top-left in millimetres from its band's top-left, w and h its size; frame,
// background, direction and sizing keep TextBox's defaults, so callers set those on the returned
// copy.
TextBox box(double l, double t, double w, double h, Content c, FontSpec f,
            Qt::Alignment align = Qt::AlignLeft, bool vcenter = false) {
    TextBox b;
    b.mm = QRectF(l, t, w, h);
    b.content = std::move(c);
    b.font = std::move(f);
    b.halign = align;
    b.vcenter = vcenter;
    return b;
}

Content lit(const QString& t) {
    return Content::literal(t);
}
// A field of frxDBDataset2, read as text with no format.
Content info(const char* f) {
    return Content::of(QStringLiteral("frxDBDataset2"), QString::fromLatin1(f));
}
// A field of frxDBDataset1 unless another binding is named; unlike info, callers may pick the
// binding per box.
Content ben(const char* f, const char* binding = "frxDBDataset1") {
    return Content::of(QString::fromLatin1(binding), QString::fromLatin1(f));
}

// ---------------------------------------------------------------- the three lists

// v: 0 for the nominal list, 1 by category, 2 by receiving establishment.
ReportDocument list(int v) {
    // Returns a for v 0, b for v 1 and c for any other v, so one body serves all three lists with
    // only these small offsets differing.
    auto pick = [v](double a, double b, double c) { return v == 0 ? a : v == 1 ? b : c; };
    ReportDocument d;
    // v 0 to 2 give frxReport1 to frxReport3.
    d.name = QStringLiteral("frxReport%1").arg(v + 1);
    d.title = v == 0   ? QStringLiteral("القائمة الإسمية")
              : v == 1 ? QStringLiteral("القائمة الإسمية حسب الفئة")
                       : QStringLiteral("القائمة الإسمية حسب المؤسسة المستقبلة");
    // Landscape; with the default 10 mm margin the printable area is 277 by 190 mm.
    d.paperMm = QSizeF(297, 210);
    d.recordBinding = QStringLiteral("frxDBDataset1");
    const Qt::Alignment c = Qt::AlignHCenter;

    Band title;
    title.kind = Band::Title;
    // The grouped lists raise the main heading from 45 to 40 or 41 mm, leaving room for their
    // extra title line at 55 mm.
    title.height = pick(70, 69, 70);
    title.texts = {
        box(101, 4, 70, 13,
            lit(QStringLiteral("الجمهورية الجزائرية الديمقراطية الشعبية\nوزارة التربية الوطنية")),
            font(kTNR, 14), c),
        box(234, 13, 36, 7, lit(QStringLiteral(": مديرية التربية لولاية")), font(kTNR, 14), c),
        box(pick(180, 180, 160), 13, pick(54, 54, 74), 7, info("DirectionG"), bold(kTNR, 14), c),
        box(252, 23, 18, 7, lit(QStringLiteral(": المؤسسة")), font(kTNR, 14), c),
        box(pick(169, 170, 160), 23, pick(83, 82, 92), 7, info("NomEtab"), bold(kTNR, 14), c),
        box(pick(166, 167, 157), 23, 3, 5, lit(QStringLiteral("-")), font(kTNR, 14), c),
        box(pick(129, 130, 120), 23, 36, 7, info("Commune"), bold(kTNR, 14), c),
        box(pick(80, 79, 79), pick(45, 40, 41), 171, 10,
            lit(QStringLiteral(
                "القائمة الإسمية للتلاميذ المودعة ملفاتهم الخاصة بمنحة التمدرس 5000 دج")),
            bold(kTNR, 20), c),
        box(pick(67, 66, 66), pick(45, 40, 41), 13, 10, lit(QStringLiteral("لسنة")), bold(kTNR, 20),
            c),
        box(pick(29, 28, 28), pick(44, 39, 40), 40, 10, info("Annee_Sch"), bold(kTNR, 20), c),
    };
    // Only the two grouped lists get a fourth title line: the category with its label for v 1, the
    // Libelle field for v 2, both read through ben from frxDBDataset1.
    if (v == 1) {
        title.texts.append(box(151, 55, 11, 9, lit(QStringLiteral("فئة")), bold(kTNR, 20), c));
        title.texts.append(box(77, 55, 100, 9, ben("Categ"), bold(kTNR, 20), c));
    } else if (v == 2) {
        title.texts.append(box(91, 55, 100, 11, ben("Libelle"), bold(kTNR, 20), c));
    }

    // One table column; its header and its record cell share left edge and width, so the frames of
    // both bands line up into one grid.
    struct Column {
        double left, width;
        QString header;
        Content content;
        Qt::Alignment align;
    };
    const Qt::Alignment r = Qt::AlignRight;
    // Listed from the right edge leftwards, as the table reads in Arabic. The spans are
    // contiguous, 269 + 8 = 277 down to 0 + 10 = 10, so together they fill the 277 mm printable
    // width exactly. The file number's "%.4d" pads it to four digits, 7 printing as 0007.
    const QList<Column> columns{
        {269, 8, QStringLiteral("الرقم"), Content::special(Content::LineNumber), c},
        {261, 8, QStringLiteral("رقم\nالملف"),
         Content::of(QStringLiteral("frxDBDataset1"), QStringLiteral("Num_Dosier"),
                     QStringLiteral("%.4d")),
         c},
        {245, 16, QStringLiteral("الدائرة"), info("Daira"), r},
        {228, 17, QStringLiteral("البلدية"), info("Commune"), r},
        {202, 26, QStringLiteral("لقب التلميذ"), ben("Nom_B"), r},
        {173, 29, QStringLiteral("اسم التلميذ"), ben("Prenom_B"), r},
        {154, 19, QStringLiteral("تاريخ ميلاد التلميذ"), ben("DateN_B"), c},
        {122, 32, QStringLiteral("رقم التعريف المدرسي"), ben("numidscol"), c},
        {98, 24, QStringLiteral("لقب الولي/الوصي"), Content::computed([](const FieldReader& f) {
             const QString b = QStringLiteral("frxDBDataset1");
             // The guardian's surname: when the row's NomPer_B is blank after trimming, the
             // tutor's surname Nomwassi; otherwise the pupil's own surname Nom_B.
             return f.field(b, QStringLiteral("NomPer_B")).trimmed().isEmpty()
                        ? f.field(b, QStringLiteral("Nomwassi"))
                        : f.field(b, QStringLiteral("Nom_B"));
         }),
         c},
        {74, 24, QStringLiteral("إسم الولي/الوصي"), Content::computed([](const FieldReader& f) {
             const QString b = QStringLiteral("frxDBDataset1");
             // NomPer_B and Prenomwassi are joined with no separator, so a row that fills only one
             // of them prints that one alone.
             return f.field(b, QStringLiteral("NomPer_B")) +
                    f.field(b, QStringLiteral("Prenomwassi"));
         }),
         c},
        {39, 35, QStringLiteral("رقم التعريف الوطني للولي/الوصي"), ben("Numidwassi"), c},
        {10, 29, QStringLiteral("CCP رقم الحساب البريدي "), ben("Num_ccp"), c},
        {0, 10, QStringLiteral("المفتاح"), ben("cleccp"), c},
    };
    Band header;
    header.kind = Band::ColumnHeader;
    header.height = 10;
    Band record;
    record.kind = Band::Record;
    record.height = 6;
    // Each column yields a framed, vertically centred header 10 mm high in 9-point bold on light
    // grey, and a framed record cell 6 mm high in 10-point bold with the column's own alignment.
    for (const Column& col : columns) {
        TextBox h = box(col.left, 0, col.width, 10, lit(col.header), bold(kTNR, 9), c, true);
        h.frame = true;
        h.background = QColor(192, 192, 192);
        header.texts.append(h);
        TextBox cell = box(col.left, 0, col.width, 6, col.content, bold(kTNR, 10), col.align, true);
        cell.frame = true;
        record.texts.append(cell);
    }

    Band closing;
    closing.kind = Band::Closing;
    // The closing band's boxes move by a millimetre between variants; its first line holds the row
    // count, the place and the date.
    closing.height = pick(20, 20, 19);
    const double top = pick(3, 4, 4);
    // RowCount and Date are filled in by the engine; those two value boxes align left, beside
    // their centred labels on the right.
    closing.texts = {
        box(pick(248, 248, 249), top, 11, 5, lit(QStringLiteral(": العدد ")), bold(kTNR, 14), c),
        box(pick(224, 224, 225), top, 25, 5, Content::special(Content::RowCount), bold(kTNR, 14),
            Qt::AlignLeft),
        box(pick(93, 93, 94), top, 22, 5, lit(QStringLiteral(": حرر بـــ")), bold(kTNR, 14), c),
        box(pick(54, 54, 55), top, 36, 5, info("Commune"), bold(kTNR, 14), c),
        box(pick(44, 47, 45), top, 10, 5, lit(QStringLiteral(": يوم")), bold(kTNR, 14), c),
        box(pick(19, 19, 20), top, 25, 5, Content::special(Content::Date), bold(kTNR, 14),
            Qt::AlignLeft),
        box(pick(14, 14, 15), pick(11, 12, 12), 84, 6,
            lit(QStringLiteral("مدير المتوسطة او الثانوية / المفتش الاداري للتعليم الابتدائي")),
            font(kTNR, 12, FontStyle::BoldUnderline), c),
    };

    Band footer;
    footer.kind = Band::PageFooter;
    // The page-of-total box spans 252 to 277 mm, ending at the printable width's right edge.
    footer.height = pick(9, 6, 6);
    footer.texts = {box(252, pick(1, 0, 0), 25, 5, Content::special(Content::PageOfTotal),
                        bold(kTNR, 10), Qt::AlignLeft)};

    // ReportDocument::band returns the first band of a kind, so each kind appears only once here.
    d.bands = {title, header, record, closing, footer};
    return d;
}

} // namespace

// The three lists differ only in the variant passed to list.
ReportDocument nominalList() {
    return list(0);
}
ReportDocument nominalListByCategory() {
    return list(1);
}
ReportDocument nominalListByEstablishment() {
    return list(2);
}

// ---------------------------------------------------------------- filing receipts

ReportDocument filingReceipts() {
    ReportDocument d;
    d.name = QStringLiteral("frxReport4");
    d.title = QStringLiteral("وصلات الاستلام");
    d.paperMm = QSizeF(297, 210);
    // Unlike the lists, the receipts walk frxDBDataset3, and their own values read that binding
    // through f3.
    d.recordBinding = QStringLiteral("frxDBDataset3");
    Band b;
    b.kind = Band::Record;
    b.height = 52;
    // The record band repeats across at 0, 70, 140 and 210 mm; each copy draws a 69 by 50 mm
    // outline 1 mm in, and the 52 mm band height leaves 2 mm between rows of receipts.
    b.columns = 4;
    b.columnPitch = 70;
    b.rects = {{QRectF(1, 0, 69, 50)}};
    const Qt::Alignment r = Qt::AlignRight;
    const Qt::Alignment c = Qt::AlignHCenter;
    auto f3 = [](const char* f) {
        return Content::of(QStringLiteral("frxDBDataset3"), QString::fromLatin1(f));
    };
    // School and commune share the top line; sized to their text, each keeps its right edge, 69
    // and 26 mm, while its width follows the text.
    TextBox school = box(26, 1, 43, 5, info("NomEtab"), bold(kTNR, 10), r, true);
    school.sizedToText = true;
    TextBox commune = box(1, 1, 25, 5, info("Commune"), bold(kTNR, 10), r, true);
    commune.sizedToText = true;
    TextBox heading =
        box(4, 7, 60, 8, lit(QStringLiteral("وصل دفع ملف 5000 دج")), bold(kTA, 16), c);
    heading.background = QColor(240, 240, 240); // the button face
    TextBox level = box(22, 32, 26, 7, f3("Class_B"), bold(kArial, 14), c, true);
    // Class and section are laid out right to left, though they use Arial and centring like the
    // other values.
    level.rightToLeft = true;
    TextBox section = box(5, 32, 16, 7, f3("numclass_B"), bold(kArial, 14), c, true);
    section.rightToLeft = true;
    // The file number is printed with a 0 put in front of Num_Dosier as the row holds it, inside a
    // dash-dot-dot frame.
    TextBox number = box(6, 40, 36, 7, Content::computed([](const FieldReader& f) {
                             return QStringLiteral("0") + f.field(QStringLiteral("frxDBDataset3"),
                                                                  QStringLiteral("Num_Dosier"));
                         }),
                         bold(kArial, 14), c, true);
    number.frame = true;
    number.frameStyle = Qt::DashDotDotLine;
    b.texts = {
        school,
        commune,
        heading,
        box(53, 18, 14, 5, lit(QStringLiteral(": اللقب")), font(kArial, 14), r),
        box(10, 18, 41, 7, f3("Nom_B"), bold(kArial, 14), r, true),
        box(53, 25, 14, 7, lit(QStringLiteral(": الإسم")), font(kArial, 14), r),
        box(4, 25, 47, 7, f3("Prenom_B"), bold(kArial, 14), r, true),
        box(50, 32, 17, 7, lit(QStringLiteral(": المستوى")), font(kArial, 14), r),
        level,
        section,
        box(46, 40, 21, 7, lit(QStringLiteral(": رقم الملف")), font(kArial, 14), r),
        number,
    };
    d.bands = {b};
    return d;
}

// ---------------------------------------------------------------- the two forms

// An A4 portrait form, one page a beneficiary.
ReportDocument formDocument(const QString& name, const QString& title, const QString& binding) {
    // Portrait A4, 210 by 297 mm, with the default 10 mm margin; the caller adds the bands.
    ReportDocument d;
    d.name = name;
    d.title = title;
    d.paperMm = QSizeF(210, 297);
    d.recordBinding = binding;
    return d;
}

// Its one record band, taller than the printable area so that each row takes a page of its own.
Band formBand() {
    Band b;
    b.kind = Band::Record;
    // 313 mm against the 277 mm printable height (297 less two 10 mm margins).
    b.height = 313;
    return b;
}

// ---------------------------------------------------------------- model 01

ReportDocument informationForm01() {
    ReportDocument d = formDocument(QStringLiteral("frxReport5"),
                                    QStringLiteral("استمارة المعلومات (النموذج رقم 01)"),
                                    QStringLiteral("frxDBDataset4"));
    Band b = formBand();
    const Qt::Alignment r = Qt::AlignRight;
    const Qt::Alignment c = Qt::AlignHCenter;
    const FontSpec ta13 = bold(kTA, 13), ta14 = bold(kTA, 14), ta16 = bold(kTA, 16);
    // A right-aligned line of n periods in 8-point regular Traditional Arabic, left as space to
    // write in; n varies with the box width, from 86 to 207 periods.
    auto dots = [](int n, double l, double t, double w, double h) {
        return box(l, t, w, h, lit(QString(n, QLatin1Char('.'))), font(kTA, 8), Qt::AlignRight);
    };
    // Fixed labels in 13-point bold Traditional Arabic, right aligned unless another alignment is
    // passed.
    auto label = [&](const QString& t, double l, double top, double w, double h,
                     Qt::Alignment a = Qt::AlignRight) {
        return box(l, top, w, h, lit(t), ta13, a);
    };
    TextBox title =
        box(43, 25, 107, 7, lit(QStringLiteral("استمارة طلب الاستفادة من المنحة المدرسية الخاصة")),
            bold(kArial, 14), c, true);
    title.frame = true;
    // A long paragraph in a 185 by 19 mm box, set right to left and broken into lines by the
    // engine at that width.
    TextBox declaration = box(
        2, 227, 185, 19,
        lit(QStringLiteral("أصرح بشرفي، بصحة المعلومات المذكورة في هذه الاستمارة، وبموافقتي "
                           "الصريحة على معالجة معطياتي ذات الطابع الشخصي طبقا لأحكام القانون رقم "
                           "18-07 المؤرخ في 25 رمضان عام 1439 الموافق 10 يونيو سنة 2018 والمتعلق "
                           "بحماية الأشخاص الطبيعيين في مجال معالجة المعطيات ذات الطابع شخصي.")),
        bold(kSA, 13), r);
    declaration.rightToLeft = true;
    // Values come from frxDBDataset2 through info and from frxDBDataset1 through ben, except the
    // class and section, which name frxDBDataset4, the record binding.
    b.texts = {
        // heading
        box(174, 0, 15, 7, ben("Num_Dosier"), bold(kTNR, 20), r, true),
        box(61, 0, 67, 9, lit(QStringLiteral("الجمهورية الجزائرية الديمقراطية الشعبية")),
            bold(kTA, 18), c),
        box(179, 8, 10, 6, lit(QStringLiteral(": ولاية")), ta13, c),
        box(160, 8, 19, 6, info("Wilaya"), ta13, c),
        box(179, 13, 10, 6, lit(QStringLiteral(": دائرة")), ta13, c),
        box(160, 13, 19, 6, info("Daira"), ta13, c),
        box(179, 18, 10, 6, lit(QStringLiteral(": بلدية")), ta13, c),
        box(160, 18, 19, 6, info("Commune"), ta13, c),
        title,
        // pupil
        box(151, 36, 36, 7, lit(QStringLiteral(": معلومات خاصة بالتلميذ")), ta14, r),
        box(105, 43, 82, 7,
            lit(QStringLiteral(": المؤسسة العمومية للتربية والتعليم / المؤسسة العمومية للتربية "
                               "والتعليم المتخصصة")),
            ta14, r),
        box(26, 42, 109, 7, info("NomEtab"), ta16, c, true),
        box(164, 50, 23, 7, lit(QStringLiteral(": السنة الدراسية")), ta14, r),
        box(102, 50, 57, 7, info("Annee_Sch"), ta16, r),
        box(71, 50, 27, 8, lit(QStringLiteral(": المستوى الدراسي")), ta14, r),
        box(39, 50, 31, 9, ben("Class_B", "frxDBDataset4"), ta16, r),
        box(25, 50, 31, 9, ben("numclass_B", "frxDBDataset4"), ta16, r),
        box(147, 58, 40, 9, lit(QStringLiteral(": لقب واسم التلميذ المستفيد")), ta14, c),
        box(111, 58, 33, 9, ben("Nom_B"), ta16, r),
        box(55, 58, 64, 9, ben("Prenom_B"), ta16, r),
        box(178, 66, 8, 8, lit(QStringLiteral(": ابن")), ta14, c),
        box(113, 66, 65, 7, ben("NomPer_B"), ta16, r),
        box(94, 66, 6, 7, lit(QStringLiteral(": و")), ta14, c),
        box(29, 66, 65, 7, ben("Nommer_B"), ta16, r),
        box(154, 74, 33, 8, lit(QStringLiteral(": تاريخ ومكان الميلاد")), ta14, c),
        box(89, 74, 65, 7, ben("DateN_B"), ta16, r),
        box(67, 74, 55, 7, ben("LieuN_B"), ta16, r),
        box(154, 82, 33, 8, lit(QStringLiteral(": رقم التعريف المدرسي")), ta14, c),
        box(89, 82, 65, 7, ben("numidscol"), ta16, r),
        box(2, 84, 70, 14,
            lit(QStringLiteral(": مصادقة مدير المؤسسة العمومية للتربية والتعليم  \nالمؤسسة "
                               "العمومية للتربية والتعليم المتخصصة /")),
            ta14, c),
        // parents and guardian
        label(QStringLiteral(": معلومات خاصة بوالدي / وصي التلميذ"), 129, 114, 57, 7),
        label(QStringLiteral(": ولي التلميذ"), 166, 120, 20, 7),
        label(QStringLiteral(": وصي التلميذ"), 127, 120, 26, 7),
        label(QStringLiteral(": وثيقة اسناد الوصاية"), 87, 120, 29, 6),
        dots(100, 4, 120, 83, 6),
        label(QStringLiteral(": اسم ولقب ولي / وصي التلميذ"), 141, 126, 45, 7),
        dots(181, 4, 126, 139, 6),
        label(QStringLiteral(": تاريخ ومكان ميلاد الولي أو وصي التلميذ"), 128, 132, 58, 7),
        dots(163, 4, 132, 126, 6),
        label(QStringLiteral(": العنوان"), 173, 139, 13, 6),
        dots(207, 4, 139, 168, 6),
        label(QStringLiteral(": رقم التعريف الوطني الوحيد لولي التلميذ"), 129, 145, 57, 7),
        dots(153, 4, 145, 126, 6),
        label(QStringLiteral(": رقم التعريف الوطني الوحيد لأم التلميذ"), 130, 152, 56, 7),
        dots(154, 4, 152, 127, 6),
        label(QStringLiteral(": رقم التعريف الوطني الوحيد لوصي التلميذ"), 126, 159, 60, 7),
        dots(149, 4, 159, 123, 6),
        label(QStringLiteral(": رقم الحساب البريدي الجاري للولي أو وصي التلميذ"), 115, 166, 71, 7),
        dots(139, 4, 165, 111, 6),
        label(QStringLiteral(": رقم الضمان الاجتماعي لولي التلميذ"), 132, 173, 54, 7),
        dots(159, 4, 173, 130, 6),
        label(QStringLiteral(": رقم الضمان الاجتماعي لأم التلميذ"), 133, 180, 53, 7),
        dots(161, 4, 180, 131, 6),
        label(QStringLiteral(": رقم الضمان الاجتماعي لوصي التلميذ"), 129, 186, 57, 7),
        dots(155, 4, 186, 126, 6),
        label(QStringLiteral(": الفئة الاجتماعية"), 160, 193, 26, 7),
        label(QStringLiteral("امام العبارة المناسبة (x) ضع علامة"), 114, 193, 48, 7),
        label(QStringLiteral(": منحدر من عائلة معوزة لا يتوفر والداه أو وصيه على أي دخل"), 94, 199,
              92, 8, c),
        label(QStringLiteral(": يقل أو يساوي الدخل الشهري لكل من والديه أو وصيه مبلغ الأجر الوطني "
                             "الأدنى المضمون "),
              60, 207, 126, 7, c),
        label(QStringLiteral(": معلومات اخرى حول الحالة الاجتماعية لوالدي / وصي التلميذ"), 98, 214,
              88, 7),
        dots(113, 3, 214, 95, 6),
        label(QStringLiteral(": عدد أبناء الولي أو الوصي المتمدرسين"), 132, 221, 54, 7),
        dots(156, 3, 221, 129, 6),
        declaration,
        label(QStringLiteral(": رقم بطاقة الهوية البيومترية للولي / الوصي، طالب المنحة"), 107, 245,
              79, 7),
        dots(127, 3, 245, 104, 6),
        label(QStringLiteral(": الصادرة بتاريخ"), 169, 252, 17, 7),
        dots(86, 98, 252, 71, 6),
        label(QStringLiteral(": عن"), 82, 252, 15, 7),
        dots(97, 3, 252, 80, 6),
        box(21, 259, 40, 7, lit(QStringLiteral("إمضاء ولي / وصي التلميذ")), ta14, c),
    };
    // Two outlines frame the pupil section (35 to 110 mm) and the parents' section (113 to 271
    // mm); the four small squares sit just left of the guardian and tutor labels and of the two
    // social category lines.
    b.rects = {{QRectF(2, 35, 186, 75)}, {QRectF(2, 113, 186, 158)}, {QRectF(162, 121, 5, 4)},
               {QRectF(123, 121, 5, 4)}, {QRectF(85, 199, 9, 7)},    {QRectF(50, 207, 9, 7)}};
    d.bands = {b};
    return d;
}

// ---------------------------------------------------------------- model 02

ReportDocument partialForm02() {
    // Prints only field values, with no labels, outlines or dotted lines; it walks frxDBDataset5.
    ReportDocument d =
        formDocument(QStringLiteral("frxReport6"), QStringLiteral("استمارة مخصصة (نموذج 02)"),
                     QStringLiteral("frxDBDataset5"));
    Band b = formBand();
    const Qt::Alignment r = Qt::AlignRight;
    const Qt::Alignment c = Qt::AlignHCenter;
    const FontSpec ta14 = bold(kTA, 14), ta16 = bold(kTA, 16);
    // Positions are form 01's shifted a little, the school year at 59 instead of 50 mm and the
    // pupil's names at 66 instead of 58 mm.
    b.texts = {
        box(172, 0, 17, 8, ben("Num_Dosier"), bold(kTNR, 20), r, true),
        box(143, 8, 36, 6, info("Wilaya"), ta14, c),
        box(143, 13, 36, 6, info("Daira"), ta14, c),
        box(143, 18, 36, 6, info("Commune"), ta14, c),
        box(0, 49, 109, 9, info("NomEtab"), ta16, c, true),
        box(128, 59, 34, 7, info("Annee_Sch"), ta14, r),
        box(69, 59, 31, 9, ben("Class_B", "frxDBDataset5"), ta16, r),
        box(50, 59, 31, 9, ben("numclass_B"), ta16, r),
        box(106, 66, 37, 9, ben("Nom_B"), ta16, r),
        box(50, 66, 64, 9, ben("Prenom_B"), ta16, r),
        box(110, 73, 65, 7, ben("NomPer_B"), ta16, r),
        box(28, 73, 65, 7, ben("Nommer_B"), ta16, r),
        box(88, 80, 65, 7, ben("DateN_B"), ta16, r),
        box(66, 80, 55, 7, ben("LieuN_B"), ta16, r),
        box(88, 86, 65, 7, ben("numidscol"), ta16, r),
    };
    d.bands = {b};
    return d;
}

} // namespace zarvik
