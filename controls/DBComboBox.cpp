/*
 * Combo boxes tied to data sets. The editable DBComboBox loads its field's text in reset and marks
 * itself modified when the user types or picks an entry. It writes the text back through writeText
 * when focus leaves the box, and reset must run to bring in the row's value and set the read-only
 * state. DBLookupComboBox fills its items from one source through ListLink and follows a field of
 * another source through ValueLink, writing the chosen key into that field on activation. Both
 * give their list rows extra height through a shared delegate.
 */
#include "controls/DBComboBox.h"

#include "controls/DBEdit.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

namespace zarvik {

namespace {

// Rows of a drop-down list with room above and below their text: Arabic letters reach below
// the font's line (the tails of ي, ة, ع), and rows sized to the bare line let them touch the
// next row's text.
class ListRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows are at least one and a half line heights, whatever the base hint; for example, a
    // 16-pixel line gives rows of at least 24 pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The list's own font counts too: a window scaled to its screen gives the list a font
        // of its own that the option does not always carry.
        const int line = std::max(QFontMetrics(option.font).height(),
                                  option.widget ? option.widget->fontMetrics().height() : 0);
        s.setHeight(std::max(s.height(), line + line / 2));
        return s;
    }
};

} // namespace

// The delegate is parented to the box, so Qt deletes it with the box.
void giveListRowsRoom(QComboBox* box) {
    box->setItemDelegate(new ListRowDelegate(box));
}

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    giveListRowsRoom(this);
    // NoInsert keeps typed text out of the list; typed text goes only to the field.
    setInsertPolicy(QComboBox::NoInsert);
    alignTextToLayout(lineEdit(), layoutDirection());
    lineEdit()->setValidator(new SingleLineValidator(lineEdit()));
    // Picking from the list counts as a change only if startEdit lets the edit begin.
    connect(this, &QComboBox::activated, this, [this] {
        if (startEdit())
            m_modified = true;
    });
    // Typed text marks the box modified, except while reset is loading the row's value.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
}

// Reloads the row's value and clears the modified mark; with no field or an inactive link, the box
// shows empty.
void DBComboBox::reset() {
    Field* f = field();
    const bool live = f && active();
    // The box is writable only with a field and an active link; a field that is not text, or has
    // no positive size, gets 32767, QLineEdit's default maximum length.
    lineEdit()->setReadOnly(!live);
    // Typing and pasting stop at the field's size, as in an edit box.
    lineEdit()->setMaxLength(f && f->dataType() == FieldType::Text && f->size() > 0 ? f->size()
                                                                                    : 32767);
    m_loading = true;
    QString value;
    if (live) {
        // A value the field fails to read leaves the box empty instead of stopping the reset.
        try {
            value = f->asString();
        } catch (const DatabaseError&) {
        }
    }
    // Index -1 first, so no list entry stays selected and the row's text stands alone, even when
    // it matches no entry.
    setCurrentIndex(-1);
    setEditText(value);
    lineEdit()->setCursorPosition(0); // a long value shows its beginning
    m_loading = false;
    // After every reload the box is clean, so Escape and writeText see nothing pending.
    m_modified = false;
}

void DBComboBox::keyPressEvent(QKeyEvent* e) {
    // Escape reverts only when something is pending; otherwise it goes to the combo box as usual.
    if (e->key() == Qt::Key_Escape && m_modified) {
        reset();
        lineEdit()->selectAll();
        return;
    }
    const QString t = e->text();
    // Only keys that would change the text ask startEdit; a refused start swallows the key so the
    // loaded text stays. Arrows and other navigation pass straight through.
    if ((!t.isEmpty() && t[0].isPrint()) || e->key() == Qt::Key_Backspace ||
        e->key() == Qt::Key_Delete || e->matches(QKeySequence::Paste) ||
        e->matches(QKeySequence::Cut)) {
        if (!startEdit()) {
            e->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::changeEvent(QEvent* e) {
    QComboBox::changeEvent(e);
    if (e->type() == QEvent::FontChange && lineEdit())
        lineEdit()->setFont(font());
    if (e->type() == QEvent::LayoutDirectionChange && lineEdit())
        alignTextToLayout(lineEdit(), layoutDirection());
}

// Writes only when typing or picking marked the box, putting the data set into edit state first if
// needed; if setAsString throws, m_modified stays true.
void DBComboBox::writeText() {
    if (!m_modified)
        return;
    DataSet* ds = dataSet();
    Field* f = field();
    if (!ds || !f || !ds->active())
        return;
    if (!ds->editing())
        ds->edit();
    f->setAsString(currentText());
    m_modified = false;
}

void DBComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    // Focus lost to the drop-down popup or to another window is not leaving the box, so nothing is
    // written.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    try {
        writeText();
    } catch (const DatabaseError& err) {
        reportError(err.message());
        // Refocusing is queued to the event loop, so it runs after the focus change in progress
        // has finished.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

// ---------------------------------------------------------------- look-up list

class DBLookupComboBox::ListLink : public DataLink {
public:
    explicit ListLink(DBLookupComboBox* box) : m_box(box) {}
    // Changes to the list source's activity, data set or editing state rebuild the list; record
    // changes do not.
    void activeChanged() override { m_box->reloadList(); }
    void dataSetChanged() override { m_box->reloadList(); }
    void recordChanged(Field*) override {}
    void editingChanged() override { m_box->reloadList(); }

private:
    DBLookupComboBox* m_box;
};

class DBLookupComboBox::ValueLink : public DataLink {
public:
    explicit ValueLink(DBLookupComboBox* box) : m_box(box) {}
    // Every change in the bound source, scrolling included, re-selects the entry matching the
    // field's value.
    void activeChanged() override { m_box->showValue(); }
    void dataSetChanged() override { m_box->showValue(); }
    void dataSetScrolled() override { m_box->showValue(); }
    void recordChanged(Field*) override { m_box->showValue(); }

private:
    DBLookupComboBox* m_box;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), m_list(new ListLink(this)), m_value(new ValueLink(this)) {
    setEditable(false);
    giveListRowsRoom(this);
    // A pick writes its key into the bound field, starting an edit if needed; picked is emitted
    // even with no bound source or after a failed write.
    connect(this, &QComboBox::activated, this, [this] {
        if (m_value->dataSource()) {
            DataSet* ds = m_value->dataSet();
            try {
                if (ds && ds->active()) {
                    if (!ds->editing())
                        ds->edit();
                    ds->fieldByName(m_dataField)->setValue(keyValue());
                }
            } catch (const DatabaseError& e) {
                reportError(e.message());
            }
        }
        emit picked();
    });
}

// The box owns both links and deletes them here.
DBLookupComboBox::~DBLookupComboBox() {
    delete m_list;
    delete m_value;
}

void DBLookupComboBox::setListSource(DataSource* source, const QString& keyField,
                                     const QString& listField) {
    // The field names are set before the source, so any reload reads the new names.
    m_keyField = keyField;
    m_listField = listField;
    m_list->setDataSource(source);
    reloadList();
}

void DBLookupComboBox::bind(DataSource* source, const QString& dataField) {
    // The field name is set before the source, so showValue reads the new name.
    m_dataField = dataField;
    m_value->setDataSource(source);
    showValue();
}

// Rebuilds the items with signals blocked, so clearing and refilling emit no index changes. The
// earlier choice is found again by its shown text, not its key; a text no longer listed leaves no
// choice.
void DBLookupComboBox::reloadList() {
    const QString shown = currentText();
    const bool hadChoice = currentIndex() >= 0;
    blockSignals(true);
    clear();
    DataSet* ds = m_list->dataSet();
    if (ds && ds->active()) {
        Field* key = ds->findField(m_keyField);
        Field* list = ds->findField(m_listField);
        if (key && list) {
            // Only rows already stored: the row being inserted is not listed.
            for (int i = 0; i < ds->viewCount(); ++i) {
                if (ds->isInsertRow(i))
                    continue;
                // Each item shows the list field and carries the key as its data, which findData
                // and keyValue read back.
                addItem(ds->valueAt(i, list->index()).toString(), ds->valueAt(i, key->index()));
            }
        }
    }
    setCurrentIndex(hadChoice ? findText(shown) : -1);
    blockSignals(false);
    // A bound box then re-selects by the field's key, which overrides the text match above.
    if (m_value->dataSource())
        showValue();
}

void DBLookupComboBox::showValue() {
    DataSet* ds = m_value->dataSet();
    // No data set, an inactive one or no field name shows no choice.
    if (!ds || !ds->active() || m_dataField.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    const QVariant v = ds->fieldByName(m_dataField)->value();
    blockSignals(true);
    // A null value or a key absent from the list gives index -1, since findData returns -1 when
    // nothing matches.
    setCurrentIndex(v.isNull() ? -1 : findData(v));
    blockSignals(false);
}

QVariant DBLookupComboBox::keyValue() const {
    // Null when no entry is chosen.
    return currentIndex() >= 0 ? currentData() : QVariant();
}

void DBLookupComboBox::clearChoice() {
    setCurrentIndex(-1);
}

} // namespace zarvik
