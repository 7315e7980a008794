#pragma once

#include <QString>

namespace zarvik {

// The three list documents the print-lists button chooses among (frxReport1 to frxReport3).
enum class ListDocument { Nominal = 1, ByCategory = 2, ByEstablishment = 3 };

// What the print-lists button does with the texts of the print-by group.
struct ListPrintPlan {
    ListDocument document = ListDocument::Nominal;
    // The nominal list over the register as it stands: the filter is left alone and nothing
    // is cleared after the preview (neither choice made, one range box empty).
    bool asItStands = false;
    // The register filter for the time of the preview; empty: the filter goes off.
    QString filter;
};

// A range box's text as a whole decimal number (blanks around it allowed, an optional sign);
// any other text, or a number outside the integer range, reads as 0.
int wholeNumberOrZero(const QString& text);

// "(Categ='...')", "(Libelle='...')" with the name quoted as a filter literal.
QString categoryFilter(const QString& category);
QString establishmentFilter(const QString& establishment);
// "(Num_Dosier >= from) AND (Num_Dosier <= to)" when both bounds are greater than 0, else empty.
QString fileNumberRangeFilter(int from, int to);

// The document and the filter for the chosen category, establishment and range box texts.
ListPrintPlan planListPrint(const QString& category, const QString& establishment,
                            const QString& fromText, const QString& toText);

} // namespace zarvik
