#pragma once

#include "reportengine/ReportModel.h"

namespace zarvik {

// The six printed documents.
ReportDocument nominalList();                // frxReport1
ReportDocument nominalListByCategory();      // frxReport2
ReportDocument nominalListByEstablishment(); // frxReport3
ReportDocument filingReceipts();             // frxReport4
ReportDocument informationForm01();          // frxReport5
ReportDocument partialForm02();              // frxReport6

} // namespace zarvik
