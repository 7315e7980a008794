/*
 * Builds the navigator's row of buttons, turns each press into the matching call on the data set,
 * and keeps each button's enabled state in step with that set. The constructor makes one tool
 * button per entry of looks, in Button order, and connects its click to click(Button(i)).
 * updateButtons works out every enabled state from the data set's current state. click runs the
 * action, shows a DatabaseError instead of passing it on, then calls updateButtons, so the buttons
 * match the set after a failure as well as after a success.
 */
#include "controls/DBNavigator.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"

#include <QHBoxLayout>

namespace zarvik {

namespace {
// Object name, glyph and tool tip of one button; looks is indexed by Button, so its entries must
// stay in the enum's order.
struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* tip;
};
// Glyphs read left to right as on every navigator, whatever the window's direction.
const ButtonLook looks[DBNavigator::ButtonCount] = {
    {"First", "⏮", "First record"},   {"Prior", "◀", "Prior record"},
    {"Next", "▶", "Next record"},     {"Last", "⏭", "Last record"},
    {"Insert", "+", "Insert record"}, {"Delete", "−", "Delete record"},
    {"Edit", "▲", "Edit record"},     {"Post", "✔", "Post edit"},
    {"Cancel", "✖", "Cancel edit"},   {"Refresh", "↻", "Refresh data"}};
} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    // Without this a right-to-left parent would mirror the layout and put First at the right end.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(looks[i].name));
        b->setText(QString::fromUtf8(looks[i].glyph));
        b->setToolTip(QString::fromLatin1(looks[i].tip));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont f = b->font();
        f.setPointSize(14);
        b->setFont(f);
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    // With no data set yet, live is false and every button starts disabled.
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button>& buttons) {
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

void DBNavigator::updateButtons() {
    DataSet* ds = dataSet();
    const bool live = ds && ds->active();
    // A data set with no update table is browse-only: Insert, Delete and Edit stay off.
    const bool canModify = live && !ds->updateTable().isEmpty();
    const bool editing = live && ds->editing();
    const bool empty = !live || ds->viewCount() == 0;
    m_buttons[First]->setEnabled(live && !ds->bof());
    m_buttons[Prior]->setEnabled(live && !ds->bof());
    m_buttons[Next]->setEnabled(live && !ds->eof());
    m_buttons[Last]->setEnabled(live && !ds->eof());
    m_buttons[Insert]->setEnabled(canModify);
    m_buttons[Delete]->setEnabled(canModify && !empty);
    // Insert stays on while editing; Edit does not.
    m_buttons[Edit]->setEnabled(canModify && !editing);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(live);
}

void DBNavigator::click(Button b) {
    DataSet* ds = dataSet();
    if (!ds)
        return;
    try {
        switch (b) {
        case First:
            ds->first();
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case Last:
            ds->last();
            break;
        case Insert:
            ds->insert();
            break;
        case Delete:
            // Cancel in the prompt leaves the row as it is.
            if (dialogs().okCancel(QStringLiteral("Delete record?")))
                ds->deleteRecord();
            break;
        case Edit:
            ds->edit();
            break;
        case Post:
            ds->post();
            break;
        case Cancel:
            ds->cancel();
            break;
        case Refresh:
            ds->refresh();
            break;
        case ButtonCount:
            break;
        }
    } catch (const DatabaseError& e) {
        reportError(e.message());
    }
    // Runs after a failed action too.
    updateButtons();
}

} // namespace zarvik
