#pragma once

#include "data/DataSource.h"

#include <QToolButton>
#include <QWidget>

namespace zarvik {

// Ten buttons over a data source: first, prior, next, last, insert, delete, edit, post, cancel,
// refresh. They never take the focus and are enabled by the data set's state.
class DBNavigator : public QWidget, public DataLink {
    Q_OBJECT
public:
    enum Button {
        First,
        Prior,
        Next,
        Last,
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh,
        ButtonCount
    };

    explicit DBNavigator(QWidget* parent = nullptr);
    void bind(DataSource* source) {
        setDataSource(source);
        updateButtons();
    }
    void setVisibleButtons(const QList<Button>& buttons);
    QToolButton* button(Button b) const { return m_buttons[b]; }
    void click(Button b); // what a press does

protected:
    void activeChanged() override { updateButtons(); }
    void dataSetChanged() override { updateButtons(); }
    void dataSetScrolled() override { updateButtons(); }
    void editingChanged() override { updateButtons(); }

private:
    void updateButtons();
    QToolButton* m_buttons[ButtonCount];
};

} // namespace zarvik
