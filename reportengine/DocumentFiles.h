#pragma once

#include "data/Error.h"
#include "reportengine/ReportModel.h"

#include <functional>

class QIODevice;

namespace zarvik {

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

} // namespace zarvik
