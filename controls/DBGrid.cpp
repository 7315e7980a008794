/*
 * Shows a data set in a read-only table and keeps the view's current row and the data set's cursor
 * in step both ways. DataSetModel exposes the configured columns of the data set's view and marks
 * the current row in the vertical header. Changes to the data set reach the model through
 * dataSetScrolled and recordChanged, and rebuild runs when the columns are set. The model's
 * currentRowChanged signal moves the view's selection, while clicks and keyboard moves go back
 * through followDataSet to setRecNo. The m_syncing flag stops each direction from triggering the
 * other, and an optional drawColumnCell hook can take over cell painting.
 */
#include "controls/DBGrid.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

namespace zarvik {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    rebuild();
}

int DataSetModel::fieldIndex(int column) const {
    // Returns -1 for a column beyond the list or one whose field the data set lacks.
    return m_fieldIndex.value(column, -1);
}

void DataSetModel::rebuild() {
    beginResetModel();
    m_fieldIndex.clear();
    DataSet* ds = dataSet();
    const bool live = ds && ds->active();
    // With no columns configured, one column per field is created and titled by its name; these
    // then stay as the column list, so later rebuilds keep them.
    if (m_columns.isEmpty() && ds) {
        for (Field* f : ds->fields())
            m_columns.append({f->fieldName(), f->fieldName(), Qt::AlignLeft | Qt::AlignVCenter, 0});
    }
    // Field indexes are looked up by name on each rebuild; a name not found maps to -1.
    for (const GridColumn& c : m_columns) {
        Field* f = ds ? ds->findField(c.fieldName) : nullptr;
        m_fieldIndex.append(f ? f->index() : -1);
    }
    // An inactive data set shows no rows but keeps its columns.
    m_rows = live ? ds->viewCount() : 0;
    endResetModel();
    // The reset clears the view's selection, so the current row is announced again afterwards.
    if (live)
        emit currentRowChanged(ds->currentIndex());
}

// Scrolling changes only the row markers, so the vertical header is refreshed instead of the
// cells, and then the view follows the new current row.
void DataSetModel::dataSetScrolled() {
    DataSet* ds = dataSet();
    if (!ds)
        return;
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    emit currentRowChanged(ds->currentIndex());
}

// Only the current row is repainted, and only when its index lies within the rows counted at the
// last rebuild.
void DataSetModel::recordChanged(Field*) {
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || m_rows == 0)
        return;
    const int row = ds->currentIndex();
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    // Only display text is served; null values show as empty cells and anything else as its string
    // form.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return {};
    const QVariant v = ds->valueAt(index.row(), fieldIndex(index.column()));
    return v.isNull() ? QVariant() : QVariant(v.toString());
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return m_columns.value(section).title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_columns.value(section).titleAlignment | Qt::AlignVCenter);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || section != ds->currentIndex())
        return QString();
    switch (ds->state()) {
    case DataSet::State::Insert:
        return QStringLiteral("*");
    case DataSet::State::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("►");
    }
}

namespace {

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Without a drawColumnCell hook, cells paint as usual; with one, the hook gets the option
        // already filled from the index.
        if (!m_grid->drawColumnCell) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        m_grid->drawColumnCell(p, opt, index);
    }

private:
    DBGrid* m_grid;
};

} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this)) {
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    // Cells are never edited in place; the grid only shows rows and moves between them.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Rows have a fixed height of the font's line height plus 6, for example 22 pixels for a
    // 16-pixel line.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(18);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::titleClick);
    connect(m_model, &DataSetModel::currentRowChanged, this, [this](int row) {
        // While the view follows the data set, the selection change this causes must not call back
        // into followDataSet.
        m_syncing = true;
        if (row >= 0 && row < m_model->rowCount()) {
            // The view's current index follows too, so that the grid taking the focus later
            // does not put its own first row forward as current.
            const QModelIndex at = m_model->index(row, std::max(0, currentIndex().column()));
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
            scrollTo(at);
        } else {
            // A row outside the model leaves nothing selected.
            clearSelection();
        }
        m_syncing = false;
    });
    // Mouse presses and changes of the view's current row both go through followDataSet, which
    // ignores a row the data set already stands on.
    connect(this, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { followDataSet(index.row()); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { followDataSet(current.row()); });
}

void DBGrid::followDataSet(int row) {
    if (m_syncing || row < 0)
        return;
    DataSet* ds = m_model->dataSet();
    // The row being inserted cannot be chosen from the grid.
    if (!ds || !ds->active() || ds->currentIndex() == row || ds->isInsertRow(row))
        return;
    try {
        // setRecNo counts from one, so view row 0 is record 1.
        ds->setRecNo(row + 1);
    } catch (const DatabaseError& e) {
        reportError(e.message());
        // After a refused move the selection goes back to the data set's current row under
        // m_syncing, so reselecting it does not try the move again.
        const int cur = ds->currentIndex();
        m_syncing = true;
        if (cur >= 0)
            selectRow(cur);
        m_syncing = false;
    }
}

void DBGrid::setDataSource(DataSource* source) {
    m_model->setDataSource(source);
}

void DBGrid::setColumns(const QList<GridColumn>& columns) {
    m_model->setColumns(columns);
    // Widths apply only where a column's width is positive; the others keep the view's default.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
}

// Draws a cell as the style draws any item view item, for a drawColumnCell hook to fall back on;
// the application style is used when the option names no widget.
void DBGrid::defaultDrawColumnCell(QPainter* p, const QStyleOptionViewItem& option,
                                   const QModelIndex&) const {
    QStyleOptionViewItem opt = option;
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
}

} // namespace zarvik
