#pragma once

#include "data/DataSet.h"

#include <QColor>
#include <QLineEdit>
#include <QPointer>

namespace zarvik {

// A search box bound to a data set: each change of its text sets the data set's filter to "at
// least one of the search fields contains the text" (letter case ignored) and colours the box by
// the outcome; an empty text switches the filter off. Up and Down move the data set's current
// row. The box paints its own background, outside the application's style sheet, so that its
// colours show.
class AsSearchBox : public QLineEdit {
    Q_OBJECT
public:
    enum class Look { Normal, Found, NotFound };

    explicit AsSearchBox(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet) { m_dataSet = dataSet; }
    DataSet* dataSet() const { return m_dataSet; }

    // The colours for "at least one row found" and "no row found"; applies them at once.
    void setColours(const QColor& found, const QColor& notFound);
    QColor foundColour() const { return m_found; }
    QColor notFoundColour() const { return m_notFound; }
    Look look() const { return m_look; }
    QColor background() const; // the colour the box shows now

signals:
    // Every change of the text, after the filter has followed it.
    void change();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void search(const QString& text);
    void setLook(Look look);
    void applyLook();

    QPointer<DataSet> m_dataSet;
    QColor m_found{191, 255, 191};
    QColor m_notFound{255, 215, 215};
    Look m_look = Look::Normal;
};

} // namespace zarvik
