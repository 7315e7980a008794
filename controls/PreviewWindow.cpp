/*
 * Shows a prepared report as a print preview, in which the clerk can turn pages, zoom, search the
 * text, print, export to PDF, copy a page's text, and save or open the prepared document as a
 * file. PreviewWindow owns the PreparedDocument. PageView draws one of its pages at a zoom
 * expressed in screen pixels per millimetre, and ThumbnailModel draws small copies of the pages
 * for the page list. Both hold plain pointers into the document, so when loadDocument replaces the
 * document it must hand them the new one, through rebuildSide and setPage. Page changes from the
 * page box, the outline, the thumbnails, the wheel, the keys or a search all end in showPage,
 * which keeps the page box, the thumbnails, the outline and the search position in step. Screen,
 * thumbnails and printer all draw through paintPage, each with its own scale.
 */
#include "controls/PreviewWindow.h"

#include "data/Dialogs.h"
#include "reportengine/DocumentFiles.h"
#include "reportengine/ReportEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>

namespace zarvik {

// Adds the extension only when the name lacks it. "liste" and "liste." both become "liste.pdf",
// while "liste.PDF" is kept as it is because the comparison ignores case. An empty name, meaning
// nothing was chosen, stays empty.
QString withExtension(const QString& fileName, const QString& extension) {
    if (fileName.isEmpty() || fileName.endsWith(extension, Qt::CaseInsensitive))
        return fileName;
    QString name = fileName;
    while (name.endsWith(QLatin1Char('.'))) // "liste." is "liste" with its dot typed
        name.chop(1);
    return name + extension;
}

namespace {

// What search compares: the text as it reads, every run of white space (a line break too) one
// space, so that a phrase the layout broke across two lines is found.
QString readingText(const QStringList& lines, const QString& joint) {
    // For the lines "post" and "office", a space joint gives "post office" and an empty joint
    // gives "postoffice". find tries both forms.
    return lines.join(joint).simplified();
}

} // namespace

// ---------------------------------------------------------------- page view

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

double PageView::pxPerMm() const {
    // At zoom 1 and 96 logical dots per inch this is 96 / 25.4, about 3.78 pixels per millimetre.
    return m_zoom * logicalDpiX() / 25.4;
}

void PageView::setPage(const PreparedPage* page) {
    // Setting the page drops the highlight, because a highlight belongs to the page it was found
    // on.
    m_page = page;
    m_highlight = QRectF();
    // Reapplying the current zoom resizes the view to the new page's paper.
    setZoom(m_zoom);
}

void PageView::setZoom(double zoom) {
    // The range 10% to 800% matches the zoom box's range in the window.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    const QSizeF paper = m_page ? m_page->paperMm : QSizeF(210, 297);
    // With no page the view keeps an A4 size. The +1 makes room for the last, partly covered
    // pixel: at 3.78 pixels per millimetre A4 is 793 by 1122 pixels, plus one each way.
    setFixedSize(int(paper.width() * pxPerMm()) + 1, int(paper.height() * pxPerMm()) + 1);
    update();
}

QRectF PageView::toPixels(const QRectF& mm) const {
    const double s = pxPerMm();
    return QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s);
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_page)
        return;
    paintPage(p, *m_page, pxPerMm());
    // The highlight is stored in millimetres and converted at paint time, so it follows any zoom
    // change.
    if (m_highlight.isValid())
        p.fillRect(toPixels(m_highlight), QColor(255, 230, 0, 110));
}

// ---------------------------------------------------------------- thumbnails

void ThumbnailModel::setDocument(const PreparedDocument* doc) {
    // A reset tells the list that every row is new. Clearing the cached pictures inside it keeps
    // the pictures of the old document from showing for the new one.
    beginResetModel();
    m_doc = doc;
    m_pictures.clear();
    endResetModel();
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat list, so only the invisible root has children.
    return parent.isValid() || !m_doc ? 0 : int(m_doc->pages.size());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    // The row check guards against a view asking for a row of a document that has since grown
    // shorter.
    if (!m_doc || !index.isValid() || index.row() >= m_doc->pages.size())
        return {};
    if (role == Qt::DisplayRole)
        return QString::number(index.row() + 1);
    if (role != Qt::DecorationRole)
        return {};
    if (const QPixmap* cached = m_pictures.object(index.row()))
        return *cached;
    const PreparedPage& page = m_doc->pages[index.row()];
    // The longer side of the paper is scaled to 110 pixels, the list's icon size. An A4 page (210
    // by 297 mm) gives a scale of about 0.37, which makes a 77 by 110 image.
    const double s = 110.0 / std::max(page.paperMm.width(), page.paperMm.height());
    QImage img(int(page.paperMm.width() * s), int(page.paperMm.height() * s), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintPage(p, page, s);
    }
    // m_drawn counts the pictures actually drawn rather than served from the cache.
    // thumbnailsDrawn reads it.
    ++m_drawn;
    auto* picture = new QPixmap(QPixmap::fromImage(img));
    // The copy that is returned is taken before the pointer is handed to m_pictures, which keeps
    // it from then on, so the return value never depends on what the cache does with the pointer.
    const QPixmap out = *picture;
    m_pictures.insert(index.row(), picture);
    return out;
}

// ---------------------------------------------------------------- window

PreviewWindow::PreviewWindow(PreparedDocument doc, const PdfExport* pdf, QWidget* parent)
    : QDialog(parent), m_doc(std::move(doc)), m_pdf(pdf) {
    setObjectName(QStringLiteral("PreviewWindow"));
    // A document without a title gets a fixed Arabic caption.
    setWindowTitle(m_doc.title.isEmpty() ? QStringLiteral("معاينة") : m_doc.title);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two rows, so that every command shows in a window 800 pixels wide.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    layout->addWidget(bar);
    auto* moves = new QToolBar(this);
    moves->setObjectName(QStringLiteral("PreviewPageBar"));
    layout->addWidget(moves);
    // Adds a command to the given toolbar row and connects it to a lambda. The command is returned
    // so that one caller can also give it a shortcut.
    auto action = [&](QToolBar* row, const QString& text, auto slot) {
        QAction* a = row->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(bar, QStringLiteral("طباعة"), [this] { print(); })->setShortcut(QKeySequence::Print);
    action(bar, QStringLiteral("فتح"), [this] { openDocument(); });
    action(bar, QStringLiteral("حفظ"), [this] { saveDocument(); });
    action(bar, QStringLiteral("تصدير PDF"), [this] { exportPdf(); });
    action(bar, QStringLiteral("إعداد الصفحة"), [this] { pageSetup(); });
    action(bar, QStringLiteral("نسخ"), [this] { copyPage(); });
    bar->addSeparator();
    action(bar, QStringLiteral("تكبير"), [this] { setZoom(zoom() * 1.25); });
    action(bar, QStringLiteral("تصغير"), [this] { setZoom(zoom() / 1.25); });
    m_zoomBox = new QSpinBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("PreviewZoom"));
    m_zoomBox->setToolTip(QStringLiteral("التكبير"));
    m_zoomBox->setRange(10, 800); // as far as the page view goes
    m_zoomBox->setSuffix(QStringLiteral("%"));
    m_zoomBox->setKeyboardTracking(false); // a typed percentage applies on Enter
    m_zoomBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_zoomBox->setAlignment(Qt::AlignCenter);
    m_zoomBox->setMinimumWidth(55);
    bar->addWidget(m_zoomBox);
    // Zoom changes made by setZoom block this box's signals, so only the clerk's own entries come
    // back through here.
    connect(m_zoomBox, &QSpinBox::valueChanged, this,
            [this](int percent) { setZoom(percent / 100.0); });
    action(bar, QStringLiteral("ملء العرض"), [this] { fitWidth(); });
    action(bar, QStringLiteral("الصفحة كاملة"), [this] { fitPage(); });
    bar->addSeparator();
    action(bar, QStringLiteral("إغلاق"), [this] { accept(); });

    action(moves, QStringLiteral("الأولى"), [this] { firstPage(); });
    action(moves, QStringLiteral("السابقة"), [this] { priorPage(); });
    m_pageBox = new QSpinBox(moves);
    m_pageBox->setObjectName(QStringLiteral("PreviewPageNumber"));
    m_pageBox->setKeyboardTracking(false); // the page changes on Enter, not on every digit
    m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageBox->setAlignment(Qt::AlignCenter);
    m_pageBox->setMinimumWidth(50);
    moves->addWidget(m_pageBox);
    // The box shows pages counted from one, while setPage counts from zero.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { setPage(page - 1); });
    m_pageCount = new QLabel(moves);
    moves->addWidget(m_pageCount);
    action(moves, QStringLiteral("التالية"), [this] { nextPage(); });
    action(moves, QStringLiteral("الأخيرة"), [this] { lastPage(); });
    moves->addSeparator();
    m_search = new QLineEdit(moves);
    m_search->setObjectName(QStringLiteral("PreviewSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث ..."));
    m_search->setMaximumWidth(180);
    moves->addWidget(m_search);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(m_search->text()); });
    action(moves, QStringLiteral("بحث"), [this] { find(m_search->text()); });
    m_message = new QLabel(moves);
    m_message->setObjectName(QStringLiteral("PreviewMessage"));
    moves->addWidget(m_message);

    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);
    auto* side = new QTabWidget(split);
    m_outline = new QTreeWidget(side);
    m_outline->setHeaderHidden(true);
    side->addTab(m_outline, QStringLiteral("المخطط"));
    m_thumbs = new QListView(side);
    m_thumbs->setObjectName(QStringLiteral("PreviewThumbnails"));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setIconSize(QSize(110, 110));
    m_thumbs->setGridSize(QSize(130, 135));
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setResizeMode(QListView::Adjust);
    // Every row the size of the first: the list never asks for a picture it does not show.
    m_thumbs->setUniformItemSizes(true);
    m_thumbModel = new ThumbnailModel(m_thumbs);
    m_thumbs->setModel(m_thumbModel);
    side->addTab(m_thumbs, QStringLiteral("الصفحات"));
    // The list skips scrolling while it is hidden (see showPage), so it scrolls to the current
    // page when its tab comes up.
    connect(side, &QTabWidget::currentChanged, this, [this, side](int tab) {
        if (side->widget(tab) == m_thumbs)
            m_thumbs->scrollTo(m_thumbs->currentIndex());
    });
    m_scroll = new QScrollArea(split);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView;
    m_view->setLayoutDirection(Qt::LeftToRight);
    // The scroll area takes ownership of the page view, which is why the view is created without a
    // parent.
    m_scroll->setWidget(m_view);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 10000}); // the page takes the room the thumbnails do not need
    // Both activation (Enter or a double click) and a single click open the page. The root item
    // carries no page, so clicking it does nothing.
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
    connect(m_thumbs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    setPage(index.row());
            });
    // Wheel events reach the viewport and key presses reach the scroll area, so both are watched:
    // the viewport for the wheel and the area for PageDown and PageUp.
    m_scroll->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->setFocus(); // PageDown and PageUp go to the page from the start
    // loadDocument is called on the member that was just moved in. It moves the document into
    // itself again and sets up the side panel, the first page and 100% zoom.
    loadDocument(m_doc);
    setWindowState(Qt::WindowMaximized);
}

void PreviewWindow::loadDocument(PreparedDocument doc) {
    m_doc = std::move(doc);
    // The search starts again from the first page of the new document.
    m_findPage = 0;
    m_findItem = -1;
    m_lastSearch.clear();
    rebuildSide();
    // -1 makes sure setPage(0) is not taken for the page already shown, so the new document's
    // first page really gets set.
    m_page = -1;
    setPage(0);
    // The zoom goes back to 100% for the new document.
    setZoom(1.0);
}

void PreviewWindow::rebuildSide() {
    m_outline->clear();
    // The outline is one root, titled like the document, with a child for each page whose user
    // data is that page's zero-based index.
    auto* root = new QTreeWidgetItem(m_outline, {m_doc.title});
    for (int i = 0; i < m_doc.pages.size(); ++i) {
        auto* item = new QTreeWidgetItem(root, {QStringLiteral("صفحة %1").arg(i + 1)});
        item->setData(0, Qt::UserRole, i);
    }
    root->setExpanded(true);
    m_thumbModel->setDocument(&m_doc);
}

void PreviewWindow::setPage(int page) {
    showPage(page, Show::Top);
}

void PreviewWindow::showPage(int page, Show from) {
    const int count = int(m_doc.pages.size());
    // Signals are blocked while the page box's range and value change, so that setting them does
    // not call setPage back through valueChanged.
    m_pageBox->blockSignals(true);
    m_pageBox->setRange(count > 0 ? 1 : 0, count);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(count));
    // An empty document shows a blank view and a page box set to 0 of 0.
    if (m_doc.pages.isEmpty()) {
        m_view->setPage(nullptr);
        m_pageBox->setValue(0);
        m_pageBox->blockSignals(false);
        return;
    }
    page = std::clamp(page, 0, count - 1);
    m_pageBox->setValue(page + 1);
    m_pageBox->blockSignals(false);
    // The page box is still updated when the page is already shown, so a clamped value typed in
    // the box (say 99 of 5) snaps back to 5.
    if (page == m_page)
        return;
    m_page = page;
    m_view->setPage(&m_doc.pages[page]);
    // What the last search said was about the page it showed; a search goes on from here.
    m_message->clear();
    m_findPage = page;
    m_findItem = -1;
    // The wheel surplus collected on the old page is dropped, so the new page needs a fresh notch
    // before it turns again.
    m_wheelRest = 0;
    QScrollBar* down = m_scroll->verticalScrollBar();
    down->setValue(from == Show::Top ? down->minimum() : down->maximum());
    // The thumbnails and the outline mark the page shown. (Their own choice of this page
    // comes back here and finds it shown.)
    const QModelIndex thumb = m_thumbModel->index(page);
    m_thumbs->setCurrentIndex(thumb);
    if (m_thumbs->isVisible()) // a hidden list draws no picture; it scrolls when shown
        m_thumbs->scrollTo(thumb);
    // The outline is rebuilt in rebuildSide, so its root may have fewer children than there are
    // pages; the check keeps the index in range.
    if (QTreeWidgetItem* root = m_outline->topLevelItem(0); root && page < root->childCount())
        m_outline->setCurrentItem(root->child(page));
}

bool PreviewWindow::turnPage(int step) {
    // Returns false without moving at the first or the last page, so turning back from page 0 or
    // on from the last page does nothing.
    const int next = m_page + step;
    if (next < 0 || next >= m_doc.pages.size())
        return false;
    // Going back, the prior page shows from its end, where the clerk will read on upwards.
    showPage(next, step > 0 ? Show::Top : Show::Bottom);
    return true;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    QScrollBar* down = m_scroll->verticalScrollBar();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // One notch of a common wheel gives 120 in angleDelta; a negative value means scrolling
        // down.
        const int dy = wheel->angleDelta().y();
        if (wheel->modifiers() & Qt::ControlModifier) { // Ctrl and the wheel zoom
            if (dy != 0)
                setZoom(zoom() * std::pow(1.25, dy / 120.0));
            return true;
        }
        // The wheel is at an end when it scrolls down with the bar at its maximum, or up with the
        // bar at its minimum. A purely horizontal scroll (dy of 0) never counts as an end.
        const bool atEnd =
            dy < 0 ? down->value() >= down->maximum() : dy > 0 && down->value() <= down->minimum();
        if (!atEnd) {
            m_wheelRest = 0;
            return QDialog::eventFilter(watched, event);
        }
        // A whole notch past the page's end turns the page (a touchpad sends it in slices).
        m_wheelRest += dy;
        // Touchpad slices of 40 add up, so the third slice reaches 120 and turns the page. The
        // sign of the last slice picks the direction.
        if (std::abs(m_wheelRest) >= 120) {
            m_wheelRest = 0;
            turnPage(dy < 0 ? 1 : -1);
        }
        return true;
    }
    if (watched == m_scroll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // PageDown and PageUp turn the page only without modifiers, and only once the bar is
        // already at that end. Otherwise the scroll area scrolls within the page as usual.
        if (key->modifiers() == Qt::NoModifier) {
            if (key->key() == Qt::Key_PageDown && down->value() >= down->maximum()) {
                turnPage(1);
                return true;
            }
            if (key->key() == Qt::Key_PageUp && down->value() <= down->minimum()) {
                turnPage(-1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::setZoom(double zoom) {
    m_view->setZoom(zoom);
    const QSignalBlocker quiet(m_zoomBox);
    // The box shows the zoom the view actually took after clamping. Its signals are blocked so
    // that the value does not come back as a second setZoom.
    m_zoomBox->setValue(int(std::lround(m_view->zoom() * 100)));
}

double PreviewWindow::zoom() const {
    return m_view->zoom();
}

void PreviewWindow::fitWidth() {
    if (m_doc.pages.isEmpty())
        return;
    // Room for the vertical scroll bar, which a page fitted to the width usually needs.
    const double width = m_scroll->maximumViewportSize().width() -
                         m_scroll->verticalScrollBar()->sizeHint().width() - 8;
    // This is the page's width in pixels at zoom 1, so the ratio below is the zoom at which the
    // page fills the free width.
    const double pagePx = m_doc.pages[m_page].paperMm.width() * m_view->logicalDpiX() / 25.4;
    setZoom(width / pagePx);
}

void PreviewWindow::fitPage() {
    if (m_doc.pages.isEmpty())
        return;
    // Eight pixels are kept free on each axis. The smaller of the two ratios makes the whole page
    // fit both ways.
    const QSize room = m_scroll->maximumViewportSize() - QSize(8, 8);
    const QSizeF paper = m_doc.pages[m_page].paperMm;
    const double w = paper.width() * m_view->logicalDpiX() / 25.4;
    const double h = paper.height() * m_view->logicalDpiY() / 25.4;
    setZoom(std::min(room.width() / w, room.height() / h));
}

bool PreviewWindow::find(const QString& text) {
    const QString phrase = text.simplified();
    if (phrase.isEmpty() || m_doc.pages.isEmpty())
        return false;
    // A new search text starts from the shown page's first item. Repeating the same text goes on
    // past the last match.
    if (text != m_lastSearch) {
        m_lastSearch = text;
        m_findPage = m_page;
        m_findItem = -1;
    }
    const int pages = int(m_doc.pages.size());
    // Search on from the last match, round the document once.
    for (int step = 0; step <= pages; ++step) {
        const int p = (m_findPage + step) % pages;
        const auto& items = m_doc.pages[p].items;
        const int from = step == 0 ? m_findItem + 1 : 0;
        for (int i = from; i < items.size(); ++i) {
            // A break between two lines reads as a space, or as nothing where the layout cut
            // a word too long for its box.
            if (items[i].kind == PreparedItem::Text &&
                (readingText(items[i].lines, QStringLiteral(" "))
                     .contains(phrase, Qt::CaseInsensitive) ||
                 readingText(items[i].lines, QString()).contains(phrase, Qt::CaseInsensitive))) {
                // setPage resets m_findPage and m_findItem, clears the message and drops the
                // highlight, so those are set only after it.
                setPage(p);
                m_findPage = p;
                m_findItem = i;
                m_view->setHighlight(items[i].mm);
                // Scroll the match into the middle of the view. (QScrollArea::ensureVisible
                // measures a right-to-left area's positions from the wrong edge.)
                const QPointF centre = m_view->toPixels(items[i].mm).center();
                const QSize room = m_scroll->viewport()->size();
                QScrollBar* across = m_scroll->horizontalScrollBar();
                const int left = std::clamp(int(centre.x()) - room.width() / 2, 0,
                                            std::max(0, m_view->width() - room.width()));
                // The horizontal bar's value is counted from the right edge in a right-to-left
                // area, so the left offset is mirrored against the maximum.
                across->setValue(m_scroll->isRightToLeft() ? across->maximum() - left : left);
                QScrollBar* down = m_scroll->verticalScrollBar();
                down->setValue(std::clamp(int(centre.y()) - room.height() / 2, down->minimum(),
                                          down->maximum()));
                m_message->setText(QStringLiteral("الصفحة %1").arg(p + 1));
                return true;
            }
        }
    }
    // A failed search clears the old highlight and names the text it could not find.
    m_view->setHighlight(QRectF());
    m_message->setText(QStringLiteral("لا يوجد: %1").arg(text));
    return false;
}

QString PreviewWindow::message() const {
    return m_message->text();
}

int PreviewWindow::thumbnailsDrawn() const {
    return m_thumbModel->drawn();
}

void PreviewWindow::setUpPrinter() {
    // Unless the clerk has chosen a page setup, the printer's orientation follows the first page:
    // landscape when its paper is wider than tall.
    if (!m_pageSetupChosen && !m_doc.pages.isEmpty()) {
        const QSizeF paper = m_doc.pages.first().paperMm;
        m_printer.setPageOrientation(paper.width() > paper.height() ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
    }
    m_printer.setFullPage(true);
    // The full range is at least 1 to 1, even for an empty document.
    m_printer.setFromTo(1, std::max(1, int(m_doc.pages.size())));
}

std::unique_ptr<QPrintDialog> PreviewWindow::makePrintDialog() {
    setUpPrinter();
    auto dialog = std::make_unique<QPrintDialog>(&m_printer, this);
    dialog->setWindowTitle(QStringLiteral("طباعة"));
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog->setMinMax(1, std::max(1, int(m_doc.pages.size())));
    return dialog;
}

void PreviewWindow::print() {
    if (m_doc.pages.isEmpty())
        return;
    const std::unique_ptr<QPrintDialog> dialog = makePrintDialog();
    if (dialog->exec() != QDialog::Accepted)
        return;
    printChosenPages();
}

void PreviewWindow::printChosenPages() {
    if (m_doc.pages.isEmpty())
        return;
    int first = 1, last = int(m_doc.pages.size());
    // A page range whose end is 0 means no upper bound, so the document's last page ends it.
    // Printing the current page prints the shown page.
    if (m_printer.printRange() == QPrinter::PageRange) {
        first = std::max(1, m_printer.fromPage());
        if (m_printer.toPage() > 0)
            last = std::min(last, m_printer.toPage());
    } else if (m_printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page + 1;
    }
    if (first <= last)
        printTo(m_printer, first, last);
}

void PreviewWindow::printTo(QPrinter& printer, int first, int last) {
    // A list of pages typed in the dialog ("1,3-4") prints only those.
    const QPageRanges chosen =
        printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    QPainter painter;
    if (!painter.begin(&printer)) {
        dialogs().error(QStringLiteral("تعذر بدء الطباعة"));
        return;
    }
    bool started = false;
    for (int i = first; i <= last; ++i) {
        if (!chosen.isEmpty() && !chosen.contains(i))
            continue;
        // newPage is called only between pages, since the first page goes on the sheet the painter
        // began with; calling it first would feed a blank sheet.
        if (started)
            printer.newPage();
        started = true;
        // The page is drawn at its own size in millimetres, fitted to the printer's paper.
        const QRectF paperPx = printer.paperRect(QPrinter::DevicePixel);
        const QSizeF mm = m_doc.pages[i - 1].paperMm;
        // One scale for both axes keeps the page's shape. An A4 page on paper of 4960 by 7016
        // device pixels gets the smaller of 4960/210 and 7016/297, about 23.6 pixels per
        // millimetre.
        const double scale = std::min(paperPx.width() / mm.width(), paperPx.height() / mm.height());
        paintPage(painter, m_doc.pages[i - 1], scale);
    }
    painter.end();
}

void PreviewWindow::pageSetup() {
    setUpPrinter();
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("إعداد الصفحة"));
    if (dialog.exec() == QDialog::Accepted)
        applyPageSetup(m_printer.pageLayout());
}

void PreviewWindow::applyPageSetup(const QPageLayout& layout) {
    m_printer.setPageLayout(layout);
    // Once set, the chosen layout is kept, and setUpPrinter no longer picks the orientation from
    // the document.
    m_pageSetupChosen = true;
}

QString PreviewWindow::chooseFileName(const QString& filter, const QString& proposed,
                                      const QString& extension, bool askBeforeReplacing) {
    // An empty name means the clerk cancelled, and nothing is written.
    const QString chosen = dialogs().saveFileName(filter, proposed);
    if (chosen.isEmpty())
        return {};
    const QString name = withExtension(chosen, extension);
    // The existence check runs on the name with its extension added, since that is the file that
    // would be replaced.
    if (askBeforeReplacing && QFileInfo::exists(name) &&
        !dialogs().question(
            QStringLiteral("الملف \"%1\" موجود. هل تريد استبداله؟").arg(QFileInfo(name).fileName()),
            applicationTitle()))
        return {};
    return name;
}

void PreviewWindow::exportPdf() {
    // Without export settings a default PdfExport is used. Binding the temporary to the reference
    // keeps it alive to the end of the function.
    const PdfExport& pdf = m_pdf ? *m_pdf : PdfExport();
    // The export replaces an existing file without a question unless it is set to ask.
    const QString name = chooseFileName(QStringLiteral("ملف PDF|*.pdf"), pdf.proposedFileName,
                                        QStringLiteral(".pdf"), pdf.overwritePrompt);
    if (name.isEmpty())
        return;
    QProgressDialog progress(QStringLiteral("جاري التصدير إلى PDF..."), QStringLiteral("إلغاء"), 0,
                             int(m_doc.pages.size()), this);
    progress.setWindowTitle(applicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    // Without showProgress the delay of a million milliseconds keeps the progress window from ever
    // appearing in practice.
    progress.setMinimumDuration(pdf.showProgress ? 300 : 1000000);
    try {
        // The callback reports each finished page and returns false once the clerk has cancelled,
        // which stops the write.
        pdf.write(m_doc, name, [&](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    } catch (const ReportError& e) {
        // (Closing the progress window counts as cancelling it: ask first.)
        const bool stopped = progress.wasCanceled();
        progress.close();
        // The clerk who stopped the export is told so plainly; the file is not written.
        if (stopped)
            dialogs().message(QStringLiteral("أُلغي التصدير، ولم يُكتب الملف."));
        else
            dialogs().error(e.message());
    }
}

void PreviewWindow::saveDocument() {
    const QString name = chooseFileName(QStringLiteral("مستند Zarvik|*.zrp"),
                                        QStringLiteral(".zrp"), QStringLiteral(".zrp"), true);
    if (name.isEmpty())
        return;
    // Written whole under a temporary name, then put in place: a failed write reports its
    // error and leaves an existing file as it was.
    QSaveFile f(name);
    if (f.open(QIODevice::WriteOnly)) {
        // A write error is caught through f.error() before commit. Commit replaces the target only
        // when every write succeeded.
        savePrepared(m_doc, &f);
        if (f.error() == QFileDevice::NoError && f.commit())
            return;
    }
    // A failed commit discards the temporary file, so an existing file stays as it was.
    dialogs().error(QStringLiteral("تعذر حفظ الملف %1: %2").arg(name, f.errorString()));
}

void PreviewWindow::openDocument() {
    const QString name = dialogs().openFileName(QStringLiteral("مستند Zarvik|*.zrp"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs().error(QStringLiteral("تعذر فتح الملف %1: %2").arg(name, f.errorString()));
        return;
    }
    try {
        // Only a document that was read whole replaces the one shown. A ReportError leaves the
        // current document in place.
        loadDocument(loadPrepared(&f));
    } catch (const ReportError& e) {
        dialogs().error(e.message());
    }
}

void PreviewWindow::copyPage() {
    // Copies the shown page's texts to the clipboard, one per line.
    QApplication::clipboard()->setText(m_doc.texts(m_page).join(QLatin1Char('\n')));
}

} // namespace zarvik
