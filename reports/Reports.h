#pragma once

#include "reportengine/DocumentFiles.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportModel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

namespace zarvik {

class Tdm;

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
