#pragma once

#include <QString>

namespace zarvik {

// Fills a fresh database with the school's particulars, two categories, two receiving
// establishments and `rows` beneficiaries with Arabic names (for tools and benchmarks).
void fillSampleData(const QString& databasePath, int rows);

} // namespace zarvik

namespace zarvik {

// Fills a fresh database with a stress register: the school's particulars and `rows`
// beneficiaries whose every text field is as long as the register holds it (the level 40
// characters and the class 10, as the digitization workbook gives them whole), in Arabic, in
// Latin letters and mixed, with some fields empty; for looking at the documents' fitting.
void fillStressData(const QString& databasePath, int rows = 4);

} // namespace zarvik
