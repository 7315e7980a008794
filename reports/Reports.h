#pragma once

#include "data/Error.h"
#include "reports/ReportEngine.h"
#include "reports/ReportModel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

namespace zarvik {

class Tdm;

class ReportError : public Error {
public:
    using Error::Error;
};

// The PDF export offered by the preview.
class PdfExport {
public:
    QString proposedFileName = QStringLiteral(".pdf");
    bool overwritePrompt = false; // an existing file is replaced without a question
    bool openAfterExport = false;
    QString pdfVersion = QStringLiteral("1.7");
    bool showProgress = true;
    bool outline = false;
    bool background = false;
    int quality = 95;
    // Writes the document; progress(done, total) may return false to stop. Throws ReportError.
    void write(const PreparedDocument& doc, const QString& fileName,
               const std::function<bool(int, int)>& progress = {}) const;
    void write(const PreparedDocument& doc, QIODevice* device,
               const std::function<bool(int, int)>& progress = {}) const;
};

// Saved prepared documents: our own format with a version.
void savePrepared(const PreparedDocument& doc, QIODevice* device);
PreparedDocument loadPrepared(QIODevice* device); // throws ReportError

class ReportComponents;

// Shows a prepared document; the real one is the modal preview window, tests install their own.
class PreviewService {
public:
    virtual ~PreviewService() = default;
    virtual void show(PreparedDocument doc, ReportComponents& owner) = 0;
};
PreviewService& previewService();
void setPreviewService(PreviewService* service); // not owned; nullptr restores the window

// The documents, their bindings and the PDF export, over the data module's data sets.
class ReportComponents : public QObject {
    Q_OBJECT
public:
    explicit ReportComponents(Tdm& module, QObject* parent = nullptr);
    ~ReportComponents() override;

    std::unique_ptr<ReportBinding> frxDBDataset1, frxDBDataset2, frxDBDataset3, frxDBDataset4,
        frxDBDataset5;
    ReportDocument frxReport1, frxReport2, frxReport3, frxReport4, frxReport5, frxReport6;
    PdfExport frxPDFExport1;

    PreparedDocument prepare(const ReportDocument& doc, const QDate& today = QDate::currentDate());
    // Prepares the document afresh and shows it in the modal preview; returns when it closes.
    void ShowReport(const ReportDocument& doc);

private:
    ReportEngine m_engine;
};

// The program-wide report components, beside the data module.
extern ReportComponents* rp;

} // namespace zarvik
