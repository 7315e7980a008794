/*
 * Builds the search box's filter: the text is wrapped in % and quoted, tested with LIKE against
 * each of the nine search fields, and the tests are joined by OR. For "ab" it reads "Numidwassi
 * LIKE '%ab%' OR Nom_B LIKE '%ab%' OR ...".
 */
#include "register/SearchFilter.h"

namespace zarvik {

const QStringList& searchFields() {
    static const QStringList fields{
        QStringLiteral("Numidwassi"),  QStringLiteral("Nom_B"),    QStringLiteral("Num_Dosier"),
        QStringLiteral("numidscol"),   QStringLiteral("NomPer_B"), QStringLiteral("Nomwassi"),
        QStringLiteral("Prenomwassi"), QStringLiteral("Nommer_B"), QStringLiteral("Prenom_B")};
    return fields;
}

// Example: O'Neil becomes 'O''Neil'.
QString quotedLiteral(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString searchFilterExpression(const QString& text) {
    const QString pattern = quotedLiteral(QLatin1Char('%') + text + QLatin1Char('%'));
    QStringList parts;
    for (const QString& f : searchFields())
        parts.append(f + QStringLiteral(" LIKE ") + pattern);
    return parts.join(QStringLiteral(" OR "));
}

} // namespace zarvik
