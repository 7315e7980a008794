#pragma once

#include "reportengine/ReportModel.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double pxPerMm() const;
    const PreparedPage* m_page = nullptr;
    double m_zoom = 1.0;
    QRectF m_highlight;
};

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
    void setZoom(double zoom);
    double zoom() const;
    bool find(const QString& text); // next match after the last one; true when found
    void print();                   // through the print dialog
    void printTo(QPrinter& printer, int firstPage, int lastPage); // 1-based, inclusive
    void pageSetup();
    void exportPdf();
    void saveDocument();
    void openDocument();
    void copyPage();
    void loadDocument(PreparedDocument doc);

private:
    void rebuildSide();
    PreparedDocument m_doc;
    const PdfExport* m_pdf;
    int m_page = 0;
    int m_findPage = 0;
    int m_findItem = -1;
    PageView* m_view;
    QScrollArea* m_scroll;
    QLabel* m_pageLabel;
    QLineEdit* m_search;
    QTreeWidget* m_outline;
    QListWidget* m_thumbs;
    QPrinter m_printer;
};

} // namespace zarvik
