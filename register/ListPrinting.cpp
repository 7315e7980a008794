/*
 * Turns the print-by group's texts into a ListPrintPlan. A category choice wins over an
 * establishment, and the file-number range boxes are read only when neither is chosen. Names are
 * quoted the same way as in the search filter.
 */
#include "register/ListPrinting.h"

#include "register/SearchFilter.h"

#include <limits>

namespace zarvik {

// Examples: " +12 " gives 12, "" or "-" gives 0, "12a" gives 0, and "3000000000" gives 0 because
// it exceeds the int range.
int wholeNumberOrZero(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    if (i == t.size())
        return 0;
    // Decimal digits 0-9 only: no hexadecimal prefix, no digits of other scripts.
    for (int k = i; k < t.size(); ++k)
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return 0;
    return int(v);
}

QString categoryFilter(const QString& category) {
    return QStringLiteral("(Categ=") + quotedLiteral(category) + QLatin1Char(')');
}

QString establishmentFilter(const QString& establishment) {
    return QStringLiteral("(Libelle=") + quotedLiteral(establishment) + QLatin1Char(')');
}

QString fileNumberRangeFilter(int from, int to) {
    // A bound of 0 or less, which is also what unreadable text becomes, drops the range: from 5 to
    // 0 gives an empty filter.
    if (from <= 0 || to <= 0)
        return {};
    return QStringLiteral("(Num_Dosier >= %1) AND (Num_Dosier <= %2)").arg(from).arg(to);
}

ListPrintPlan planListPrint(const QString& category, const QString& establishment,
                            const QString& fromText, const QString& toText) {
    ListPrintPlan plan;
    if (!category.isEmpty()) {
        plan.document = ListDocument::ByCategory;
        plan.filter = categoryFilter(category);
        if (!establishment.isEmpty())
            plan.filter += QStringLiteral(" AND ") + establishmentFilter(establishment);
        return plan;
    }
    if (!establishment.isEmpty()) {
        plan.document = ListDocument::ByEstablishment;
        plan.filter = establishmentFilter(establishment);
        return plan;
    }
    plan.document = ListDocument::Nominal;
    // Two filled but unreadable boxes still pass here and give an empty filter, so the nominal
    // list prints with the filter off rather than as it stands.
    if (fromText.isEmpty() || toText.isEmpty()) {
        plan.asItStands = true;
        return plan;
    }
    plan.filter = fileNumberRangeFilter(wholeNumberOrZero(fromText), wholeNumberOrZero(toText));
    return plan;
}

} // namespace zarvik
