#pragma once

#include <QString>
#include <QStringList>

namespace zarvik {

// The nine fields the register's search box looks in, in order.
const QStringList& searchFields();

// A text as a quoted literal of the filter language: an apostrophe inside is doubled.
QString quotedLiteral(const QString& text);

// The register filter for a search text: at least one search field contains the text, letter
// case ignored. % and _ in the text keep their wildcard meaning.
QString searchFilterExpression(const QString& text);

} // namespace zarvik
