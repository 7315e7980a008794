#include "controls/PreviewWindow.h"

#include "data/Dialogs.h"
#include "reportengine/DocumentFiles.h"
#include "reportengine/ReportEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace zarvik {

// ---------------------------------------------------------------- page view

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

double PageView::pxPerMm() const {
    return m_zoom * logicalDpiX() / 25.4;
}

void PageView::setPage(const PreparedPage* page) {
    m_page = page;
    m_highlight = QRectF();
    setZoom(m_zoom);
}

void PageView::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    const QSizeF paper = m_page ? m_page->paperMm : QSizeF(210, 297);
    setFixedSize(int(paper.width() * pxPerMm()) + 1, int(paper.height() * pxPerMm()) + 1);
    update();
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_page)
        return;
    paintPage(p, *m_page, pxPerMm());
    if (m_highlight.isValid()) {
        const double s = pxPerMm();
        p.fillRect(QRectF(m_highlight.x() * s, m_highlight.y() * s, m_highlight.width() * s,
                          m_highlight.height() * s),
                   QColor(255, 230, 0, 110));
    }
}

// ---------------------------------------------------------------- window

PreviewWindow::PreviewWindow(PreparedDocument doc, const PdfExport* pdf, QWidget* parent)
    : QDialog(parent), m_doc(std::move(doc)), m_pdf(pdf) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(m_doc.title.isEmpty() ? QStringLiteral("معاينة") : m_doc.title);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    layout->addWidget(bar);
    auto action = [&](const QString& text, auto slot) {
        QAction* a = bar->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("طباعة"), [this] { print(); })->setShortcut(QKeySequence::Print);
    action(QStringLiteral("فتح"), [this] { openDocument(); });
    action(QStringLiteral("حفظ"), [this] { saveDocument(); });
    action(QStringLiteral("تصدير PDF"), [this] { exportPdf(); });
    bar->addSeparator();
    action(QStringLiteral("تكبير"), [this] { setZoom(zoom() * 1.25); });
    action(QStringLiteral("تصغير"), [this] { setZoom(zoom() / 1.25); });
    action(QStringLiteral("100%"), [this] { setZoom(1.0); });
    bar->addSeparator();
    action(QStringLiteral("الأولى"), [this] { firstPage(); });
    action(QStringLiteral("السابقة"), [this] { priorPage(); });
    m_pageLabel = new QLabel(bar);
    bar->addWidget(m_pageLabel);
    action(QStringLiteral("التالية"), [this] { nextPage(); });
    action(QStringLiteral("الأخيرة"), [this] { lastPage(); });
    bar->addSeparator();
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("بحث ..."));
    m_search->setMaximumWidth(200);
    bar->addWidget(m_search);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(m_search->text()); });
    action(QStringLiteral("بحث"), [this] { find(m_search->text()); });
    action(QStringLiteral("إعداد الصفحة"), [this] { pageSetup(); });
    action(QStringLiteral("نسخ"), [this] { copyPage(); });
    action(QStringLiteral("إغلاق"), [this] { accept(); });

    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);
    auto* side = new QTabWidget(split);
    m_outline = new QTreeWidget(side);
    m_outline->setHeaderHidden(true);
    side->addTab(m_outline, QStringLiteral("المخطط"));
    m_thumbs = new QListWidget(side);
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setIconSize(QSize(120, 120));
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setMovement(QListView::Static);
    side->addTab(m_thumbs, QStringLiteral("الصفحات"));
    m_scroll = new QScrollArea(split);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView;
    m_view->setLayoutDirection(Qt::LeftToRight);
    m_scroll->setWidget(m_view);
    split->setStretchFactor(1, 1);
    connect(m_outline, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant page = item->data(0, Qt::UserRole);
        if (page.isValid())
            setPage(page.toInt());
    });
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant page = item->data(0, Qt::UserRole);
        if (page.isValid())
            setPage(page.toInt());
    });
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            setPage(row);
    });
    loadDocument(m_doc);
    setWindowState(Qt::WindowMaximized);
}

void PreviewWindow::loadDocument(PreparedDocument doc) {
    m_doc = std::move(doc);
    m_findPage = 0;
    m_findItem = -1;
    rebuildSide();
    m_page = -1;
    setPage(0);
    setZoom(1.0);
}

void PreviewWindow::rebuildSide() {
    m_outline->clear();
    auto* root = new QTreeWidgetItem(m_outline, {m_doc.title});
    for (int i = 0; i < m_doc.pages.size(); ++i) {
        auto* item = new QTreeWidgetItem(root, {QStringLiteral("صفحة %1").arg(i + 1)});
        item->setData(0, Qt::UserRole, i);
    }
    root->setExpanded(true);
    m_thumbs->clear();
    // Thumbnails are drawn for the first pages only, so a thousand-page document opens at once.
    for (int i = 0; i < m_doc.pages.size(); ++i) {
        auto* item = new QListWidgetItem(QString::number(i + 1), m_thumbs);
        if (i < 200) {
            const QSizeF paper = m_doc.pages[i].paperMm;
            const double s = 110.0 / std::max(paper.width(), paper.height());
            QImage img(int(paper.width() * s), int(paper.height() * s), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            paintPage(p, m_doc.pages[i], s);
            p.end();
            item->setIcon(QIcon(QPixmap::fromImage(img)));
        }
    }
}

void PreviewWindow::setPage(int page) {
    if (m_doc.pages.isEmpty()) {
        m_view->setPage(nullptr);
        m_pageLabel->setText(QStringLiteral("0 / 0"));
        return;
    }
    page = std::clamp(page, 0, int(m_doc.pages.size()) - 1);
    if (page == m_page)
        return;
    m_page = page;
    m_view->setPage(&m_doc.pages[page]);
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(page + 1).arg(m_doc.pages.size()));
    m_thumbs->blockSignals(true);
    m_thumbs->setCurrentRow(page);
    m_thumbs->blockSignals(false);
}

void PreviewWindow::setZoom(double zoom) {
    m_view->setZoom(zoom);
}

double PreviewWindow::zoom() const {
    return m_view->zoom();
}

bool PreviewWindow::find(const QString& text) {
    if (text.isEmpty() || m_doc.pages.isEmpty())
        return false;
    const int pages = int(m_doc.pages.size());
    // Search on from the last match, round the document once.
    for (int step = 0; step <= pages; ++step) {
        const int p = (m_findPage + step) % pages;
        const auto& items = m_doc.pages[p].items;
        const int from = step == 0 ? m_findItem + 1 : 0;
        for (int i = from; i < items.size(); ++i) {
            if (items[i].kind == PreparedItem::Text &&
                items[i].text().contains(text, Qt::CaseInsensitive)) {
                m_findPage = p;
                m_findItem = i;
                setPage(p);
                m_view->setHighlight(items[i].mm);
                return true;
            }
        }
    }
    m_view->setHighlight(QRectF());
    return false;
}

void PreviewWindow::print() {
    if (m_doc.pages.isEmpty())
        return;
    const QSizeF paper = m_doc.pages.first().paperMm;
    m_printer.setPageOrientation(paper.width() > paper.height() ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    m_printer.setFullPage(true);
    m_printer.setFromTo(1, int(m_doc.pages.size()));
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 1, last = int(m_doc.pages.size());
    if (m_printer.printRange() == QPrinter::PageRange) {
        first = std::max(1, m_printer.fromPage());
        last = std::min(last, m_printer.toPage());
    } else if (m_printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page + 1;
    }
    printTo(m_printer, first, last);
}

void PreviewWindow::printTo(QPrinter& printer, int first, int last) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        dialogs().error(QStringLiteral("Cannot start printing"));
        return;
    }
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        // The page is drawn at its own size in millimetres, fitted to the printer's paper.
        const QRectF paperPx = printer.paperRect(QPrinter::DevicePixel);
        const QSizeF mm = m_doc.pages[i - 1].paperMm;
        const double scale = std::min(paperPx.width() / mm.width(), paperPx.height() / mm.height());
        paintPage(painter, m_doc.pages[i - 1], scale);
    }
    painter.end();
}

void PreviewWindow::pageSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void PreviewWindow::exportPdf() {
    const PdfExport& pdf = m_pdf ? *m_pdf : PdfExport();
    const QString name = dialogs().saveFileName(QStringLiteral("PDF|*.pdf"), pdf.proposedFileName);
    if (name.isEmpty())
        return;
    try {
        QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("إلغاء"), 0,
                                 int(m_doc.pages.size()), this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(pdf.showProgress ? 300 : 1000000);
        pdf.write(m_doc, name, [&](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    } catch (const ReportError& e) {
        dialogs().error(e.message());
    }
}

void PreviewWindow::saveDocument() {
    const QString name =
        dialogs().saveFileName(QStringLiteral("Zarvik|*.zrp"), QStringLiteral(".zrp"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly)) {
        dialogs().error(QStringLiteral("Cannot write the file %1: %2").arg(name, f.errorString()));
        return;
    }
    savePrepared(m_doc, &f);
}

void PreviewWindow::openDocument() {
    const QString name = dialogs().openFileName(QStringLiteral("Zarvik|*.zrp"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs().error(QStringLiteral("Cannot read the file %1: %2").arg(name, f.errorString()));
        return;
    }
    try {
        loadDocument(loadPrepared(&f));
    } catch (const ReportError& e) {
        dialogs().error(e.message());
    }
}

void PreviewWindow::copyPage() {
    QApplication::clipboard()->setText(m_doc.texts(m_page).join(QLatin1Char('\n')));
}

} // namespace zarvik
