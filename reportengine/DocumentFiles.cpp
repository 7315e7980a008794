/*
 * Writes prepared documents out in two ways: as PDF, by painting each page through a QPdfWriter,
 * or in the program's own binary format, which can be read back. The PDF path goes from the file
 * name overload to the device overload, which paints with paintPage at layout::kPxPerMm. It then
 * patches the header's version when pdfVersion asks for 1.7. savePrepared and loadPrepared must
 * keep the same field order; loadPrepared rejects a wrong magic, a different format version or an
 * implausible count with a ReportError.
 */
#include "reportengine/DocumentFiles.h"

#include "reportengine/ReportEngine.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cstring>

namespace zarvik {

// ---------------------------------------------------------------- PDF

void PdfExport::write(const PreparedDocument& doc, const QString& fileName,
                      const std::function<bool(int, int)>& progress) const {
    // QSaveFile writes to a temporary file, and an existing file is replaced only by commit(). A
    // thrown error or a cancelled export therefore leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("تعذرت كتابة الملف %1: %2").arg(fileName, file.errorString()));
    write(doc, &file, progress);
    if (!file.commit())
        throw ReportError(
            QStringLiteral("تعذرت كتابة الملف %1: %2").arg(fileName, file.errorString()));
}

void PdfExport::write(const PreparedDocument& doc, QIODevice* device,
                      const std::function<bool(int, int)>& progress) const {
    // Remembered so that the header written at this offset can be rewritten after painting.
    const qint64 start = device->pos();
    {
        // The writer lives in its own scope so that the painting is finished before the header is
        // patched below.
        QPdfWriter writer(device);
        writer.setResolution(int(layout::kDpi));
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Zarvik"));
        auto layoutFor = [](const PreparedPage& page) {
            return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter),
                               QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                               QPageLayout::Millimeter);
        };
        // A document with no pages still yields a valid PDF: one blank A4 page.
        const QList<PreparedPage> blank{PreparedPage{QSizeF(210, 297), {}}};
        const QList<PreparedPage>& pages = doc.pages.isEmpty() ? blank : doc.pages;
        writer.setPageLayout(layoutFor(pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("تعذر إنشاء ملف PDF"));
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // The layout is set before newPage() so that each page gets its own paper size.
                writer.setPageLayout(layoutFor(pages[i]));
                writer.newPage();
            }
            paintPage(painter, pages[i], layout::kPxPerMm);
            // Called after each page, e.g. (3, 10) once the third of ten is painted; false ends
            // the painter and throws.
            if (progress && !progress(i + 1, int(pages.size()))) {
                painter.end();
                throw ReportError(QStringLiteral("أُلغي التصدير"));
            }
        }
        painter.end();
    }
    // Qt writes PDF 1.6, which is valid 1.7 content: the header says 1.7 (same length).
    const qint64 end = device->pos();
    // The version is patched only when the device can seek back to the start; otherwise the header
    // stays 1.6.
    if (pdfVersion == QLatin1String("1.7") && device->seek(start)) {
        device->write("%PDF-1.7"); // over "%PDF-1.6"
        device->seek(end);
    }
}

// ---------------------------------------------------------------- saved prepared documents

namespace {
const char kMagic[] = "ZARVIKPD";

QDataStream& operator<<(QDataStream& s, const FontSpec& f) {
    return s << f.family << f.points << qint32(f.style) << qint32(f.stretch);
}
QDataStream& operator>>(QDataStream& s, FontSpec& f) {
    qint32 style = 0, stretch = 100;
    s >> f.family >> f.points >> style >> stretch;
    // Out-of-range values read from a file are clamped rather than trusted as enum values.
    f.style = FontStyle(std::clamp(style, 0, 2));
    f.stretch = std::clamp(stretch, 1, 400);
    return s;
}
} // namespace

void savePrepared(const PreparedDocument& doc, QIODevice* device) {
    QDataStream s(device);
    s.setVersion(QDataStream::Qt_6_4);
    // The eight magic bytes are written raw, without a terminator or length prefix.
    s.writeRawData(kMagic, 8);
    // Written in exactly the order loadPrepared reads, so any new field must change both functions
    // and kFormatVersion.
    s << quint32(PreparedDocument::kFormatVersion) << doc.name << doc.title
      << qint32(doc.rowsPrinted) << qint32(doc.pages.size());
    for (const PreparedPage& p : doc.pages) {
        s << p.paperMm << qint32(p.items.size());
        for (const PreparedItem& i : p.items)
            s << qint32(i.kind) << i.mm << i.lines << i.font << qint32(i.halign) << i.vcenter
              << i.frame << qint32(i.frameStyle) << i.background << i.rightToLeft << i.lineHeightMm
              << i.baselineMm;
    }
}

PreparedDocument loadPrepared(QIODevice* device) {
    QDataStream s(device);
    s.setVersion(QDataStream::Qt_6_4);
    char magic[8] = {};
    if (s.readRawData(magic, 8) != 8 || std::memcmp(magic, kMagic, 8) != 0)
        throw ReportError(QStringLiteral("الملف ليس مستندا محفوظا من هذا البرنامج."));
    quint32 version = 0;
    s >> version;
    if (version != PreparedDocument::kFormatVersion)
        throw ReportError(
            QStringLiteral(
                "The saved document has format version %1; this program reads version %2.")
                .arg(version)
                .arg(PreparedDocument::kFormatVersion));
    PreparedDocument doc;
    qint32 pages = 0;
    s >> doc.name >> doc.title >> doc.rowsPrinted >> pages;
    // The counts are bounded so that a damaged file fails early instead of looping over garbage.
    if (s.status() != QDataStream::Ok || pages < 0 || pages > 100000)
        throw ReportError(QStringLiteral("المستند المحفوظ تالف."));
    for (qint32 p = 0; p < pages; ++p) {
        PreparedPage page;
        qint32 items = 0;
        s >> page.paperMm >> items;
        if (s.status() != QDataStream::Ok || items < 0 || items > 1000000)
            throw ReportError(QStringLiteral("المستند المحفوظ تالف."));
        for (qint32 k = 0; k < items; ++k) {
            PreparedItem i;
            qint32 kind = 0, align = 0, pen = 0;
            s >> kind >> i.mm >> i.lines >> i.font >> align >> i.vcenter >> i.frame >> pen >>
                i.background >> i.rightToLeft >> i.lineHeightMm >> i.baselineMm;
            if (s.status() != QDataStream::Ok)
                throw ReportError(QStringLiteral("المستند المحفوظ تالف."));
            // Only 1 means Rect; any other stored kind is read as Text.
            i.kind = kind == 1 ? PreparedItem::Rect : PreparedItem::Text;
            // Only horizontal alignment flags survive; stray bits from the file are dropped.
            i.halign = Qt::Alignment(align) & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
            // Limits the pen to Qt's NoPen through DashDotDotLine.
            i.frameStyle = Qt::PenStyle(std::clamp(pen, 0, 5));
            page.items.append(i);
        }
        doc.pages.append(page);
    }
    return doc;
}

} // namespace zarvik
