/*
 * Builds the report components over the data module: five bindings that expose its data sets to
 * the documents, the six documents, and an engine that prepares a document against those bindings.
 * ShowReport prepares a document and hands it to the current preview service. That service is
 * either one installed through setPreviewService or a built-in one that opens a modal preview
 * window.
 */
#include "reports/Reports.h"

#include "controls/PreviewWindow.h"
#include "data/DataSet.h"
#include "data/Tdm.h"
#include "reports/Documents.h"

#include <QApplication>

namespace zarvik {

// Set by whoever creates the components; the destructor clears it only while it still points at
// the object being destroyed.
ReportComponents* rp = nullptr;

namespace {

// The only binding given an explicit field list; every other binding passes an empty list.
const QStringList kDataset4Fields{"Num",      "Num_EXNais", "Categ",      "Nom_B",    "Prenom_B",
                                  "NomPer_B", "DateN_B",    "Num_Dosier", "LieuN_B",  "Class_B",
                                  "Status_B", "Libelle",    "Cem",        "Remarque", "WilayaN_B",
                                  "Num_ccp",  "numclass_B", "numidscol",  "Nommer_B"};

std::unique_ptr<ReportBinding> binding(const char* name, DataSet* ds, ReportBinding::Range range,
                                       const QStringList& fields = {}) {
    return std::make_unique<ReportBinding>(QString::fromLatin1(name), ds, range, fields);
}

} // namespace

// The engine is declared last in the class, so it is built after the five bindings and can take
// their raw pointers; declaring it above them would hand it null pointers. Only frxDBDataset2
// reads the info table, and only its first row.
ReportComponents::ReportComponents(Tdm& module, QObject* parent)
    : QObject(parent),
      frxDBDataset1(binding("frxDBDataset1", module.BenefisTable, ReportBinding::AllFromFirst)),
      frxDBDataset2(binding("frxDBDataset2", module.InfoTable, ReportBinding::FirstRowOnly)),
      frxDBDataset3(binding("frxDBDataset3", module.BenefisTable, ReportBinding::AllFromFirst)),
      frxDBDataset4(binding("frxDBDataset4", module.BenefisTable, ReportBinding::AllFromFirst,
                            kDataset4Fields)),
      frxDBDataset5(binding("frxDBDataset5", module.BenefisTable, ReportBinding::AllFromFirst)),
      frxReport1(nominalList()), frxReport2(nominalListByCategory()),
      frxReport3(nominalListByEstablishment()), frxReport4(filingReceipts()),
      frxReport5(informationForm01()), frxReport6(partialForm02()),
      m_engine({frxDBDataset1.get(), frxDBDataset2.get(), frxDBDataset3.get(), frxDBDataset4.get(),
                frxDBDataset5.get()}) {
    setObjectName(QStringLiteral("reports"));
}

ReportComponents::~ReportComponents() {
    if (rp == this)
        rp = nullptr;
}

PreparedDocument ReportComponents::prepare(const ReportDocument& doc, const QDate& today) {
    return m_engine.prepare(doc, today);
}

// Prepares with today's date each time, so a document shown on two different days can differ.
void ReportComponents::ShowReport(const ReportDocument& doc) {
    previewService().show(prepare(doc), *this);
}

// ---------------------------------------------------------------- the service

namespace {

class WindowPreview : public PreviewService {
public:
    // exec blocks until the window closes; the window is parented to whichever window is active
    // and is given the owner's PDF export.
    void show(PreparedDocument doc, ReportComponents& owner) override {
        PreviewWindow window(std::move(doc), &owner.frxPDFExport1, QApplication::activeWindow());
        window.exec();
    }
};

PreviewService* current = nullptr;

} // namespace

// A null current pointer falls back to the static window preview, built on the first call.
PreviewService& previewService() {
    static WindowPreview window;
    return current ? *current : window;
}

void setPreviewService(PreviewService* service) {
    current = service;
}

} // namespace zarvik
