#pragma once

#include "reportengine/ReportModel.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDialog>
#include <QPixmap>
#include <QPrinter>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPrintDialog;
class QScrollArea;
class QSpinBox;
class QTreeWidget;

namespace zarvik {

class PdfExport;

// Shows one prepared page at a zoom, with the found text marked.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    void setPage(const PreparedPage* page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setHighlight(const QRectF& mm) {
        m_highlight = mm;
        update();
    }
    QRectF highlight() const { return m_highlight; }
    QRectF toPixels(const QRectF& mm) const; // in the view's coordinates

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double pxPerMm() const;
    const PreparedPage* m_page = nullptr;
    double m_zoom = 1.0;
    QRectF m_highlight;
};

// The page thumbnails: one row a page, each picture drawn when the list first shows it.
class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ThumbnailModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setDocument(const PreparedDocument* doc);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int drawn() const { return m_drawn; } // pictures drawn so far

private:
    const PreparedDocument* m_doc = nullptr;
    mutable QCache<int, QPixmap> m_pictures{400};
    mutable int m_drawn = 0;
};

// The name a file is written under: the name chosen, with the extension (".zrp", ".pdf") added
// when it does not already end with it, so that the Open dialog's filter shows the file.
QString withExtension(const QString& fileName, const QString& extension);

// The modal preview of a prepared document: print, open and save, PDF export, zoom, search,
// outline and thumbnails, page setup, page moves and copy.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // pdf: the settings of the PDF export (defaults when null).
    PreviewWindow(PreparedDocument doc, const PdfExport* pdf, QWidget* parent = nullptr);

    const PreparedDocument& document() const { return m_doc; }
    int currentPage() const { return m_page; }
    void setPage(int page);
    void firstPage() { setPage(0); }
    void priorPage() { setPage(m_page - 1); }
    void nextPage() { setPage(m_page + 1); }
    void lastPage() { setPage(int(m_doc.pages.size()) - 1); }
    void setZoom(double zoom); // 1.0 is 100 %, shown in the zoom box
    double zoom() const;
    void fitWidth(); // the page's width fills the view
    void fitPage();  // the whole page shows in the view
    // Next match after the last one, shown in the view; true when found. Says so when there is
    // none. A new text is searched from the top of the current page.
    bool find(const QString& text);
    QString message() const; // what the last search said
    void print();            // through the print dialog
    // The print dialog as print() shows it: every page, a range or the current page.
    std::unique_ptr<QPrintDialog> makePrintDialog();
    void printChosenPages();                                      // the range the dialog left
    void printTo(QPrinter& printer, int firstPage, int lastPage); // 1-based, inclusive
    // The printer as printing starts: the document's orientation, unless the clerk chose one
    // in the page setup.
    void setUpPrinter();
    QPrinter& printer() { return m_printer; }
    void pageSetup();
    void applyPageSetup(const QPageLayout& layout); // what the page setup dialog accepted
    void exportPdf();
    void saveDocument();
    void openDocument();
    void copyPage();
    void loadDocument(PreparedDocument doc);

    int thumbnailsDrawn() const;

protected:
    // The wheel and PageDown/PageUp go on to the next or prior page at a page's end.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Show { Top, Bottom };
    void showPage(int page, Show from);
    bool turnPage(int step); // at the page's end: the next (1) or prior (-1) page
    // The save dialog's name completed with the extension; empty when the clerk gives up.
    QString chooseFileName(const QString& filter, const QString& proposed, const QString& extension,
                           bool askBeforeReplacing);
    void rebuildSide();
    PreparedDocument m_doc;
    const PdfExport* m_pdf;
    int m_page = 0;
    int m_findPage = 0;
    int m_findItem = -1;
    QString m_lastSearch;
    PageView* m_view;
    QScrollArea* m_scroll;
    QSpinBox* m_pageBox;
    QSpinBox* m_zoomBox;
    int m_wheelRest = 0; // wheel turns at a page's end not yet worth a page
    QLabel* m_pageCount;
    QLineEdit* m_search;
    QLabel* m_message;
    QTreeWidget* m_outline;
    QListView* m_thumbs;
    ThumbnailModel* m_thumbModel;
    QPrinter m_printer;
    bool m_pageSetupChosen = false;
};

} // namespace zarvik
