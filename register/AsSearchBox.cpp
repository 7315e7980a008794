#include "register/AsSearchBox.h"

#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "register/SearchFilter.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace zarvik {

AsSearchBox::AsSearchBox(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("بحث ..."));
    setClearButtonEnabled(false);
    setLook(Look::Normal);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        guarded([this, &text] { search(text); });
        emit change();
    });
}

void AsSearchBox::setColours(const QColor& found, const QColor& notFound) {
    m_found = found;
    m_notFound = notFound;
    applyLook();
}

QColor AsSearchBox::background() const {
    switch (m_look) {
    case Look::Found:
        return m_found;
    case Look::NotFound:
        return m_notFound;
    case Look::Normal:
        break;
    }
    return QGuiApplication::palette().color(QPalette::Base);
}

void AsSearchBox::setLook(Look look) {
    if (look == m_look && !styleSheet().isEmpty())
        return;
    m_look = look;
    applyLook();
}

void AsSearchBox::applyLook() {
    // The box's own sheet takes precedence over the application's, so these colours show
    // whatever the visual style paints elsewhere.
    // The keyboard focus shows as everywhere else: a dark blue frame two pixels wide.
    setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: black; "
                                 "border: 1px solid #9fb3c4; padding: 0 4px; } "
                                 "QLineEdit:focus { border: 2px solid #1a4f85; padding: 0 3px; }")
                      .arg(background().name()));
    update();
}

void AsSearchBox::search(const QString& text) {
    DataSet* ds = m_dataSet;
    if (!ds || !ds->active())
        return; // nothing to search while the data set is closed
    if (text.isEmpty()) {
        ds->setFiltered(false);
        setLook(Look::Normal);
        return;
    }
    // A pending record is settled first; a refusal there is the database's error, reported
    // as such, and the filter stays as it was.
    ds->checkBrowseMode();
    try {
        ds->setFilter(searchFilterExpression(text));
        ds->setFiltered(true);
    } catch (const DatabaseError&) {
        // A filter the data layer cannot take: the not-found colour, nothing else.
        setLook(Look::NotFound);
        return;
    }
    setLook(ds->recordCount() == 0 ? Look::NotFound : Look::Found);
}

void AsSearchBox::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && e->modifiers() == Qt::NoModifier) {
        if (DataSet* ds = m_dataSet; ds && ds->active())
            guarded([ds, up = e->key() == Qt::Key_Up] { up ? ds->prior() : ds->next(); });
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace zarvik
