#pragma once

#include <QString>

namespace zarvik {

// Fills a fresh database with the school's particulars, two categories, two receiving
// establishments and `rows` beneficiaries with Arabic names (for tools and benchmarks).
void fillSampleData(const QString& databasePath, int rows);

} // namespace zarvik
