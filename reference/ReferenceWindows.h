#pragma once

#include "controls/DBComboBox.h"
#include "controls/DBEdit.h"
#include "controls/DBNavigator.h"
#include "data/DataSource.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace zarvik {

// A small window over one reference list: a number box, a name box and a navigator. Enter in
// the number box moves to the name box; the number box takes whole numbers only.
class ReferenceListWindow : public QWidget {
    Q_OBJECT
public:
    QLabel* Label1;
    QLabel* Label2;
    DBEdit* DBEdit1;
    DBEdit* DBEdit2;
    DataSource* DataSource1;

protected:
    ReferenceListWindow(const QString& name, const QString& caption, QSize size, DataSet* dataSet,
                        DataSource* navigatorSource, const QString& numberField,
                        const QString& nameField, const QString& numberLabel,
                        const QString& nameLabel, const QFont& labelFont, const QFont& boxFont,
                        const QString& navigatorName);
    DBNavigator* m_navigator;
};

// The categories window over Categorie.
class TForm5 : public ReferenceListWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    DBNavigator* DBNavigator2;
};

// The receiving establishments window over etablis.
class TForm9 : public ReferenceListWindow {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);
    DBNavigator* DBNavigator1;
};

// The establishment window: the school's particulars, one row of INFO.
class TForm7 : public QWidget {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    void BitBtn1Click(); // confirm
    void BitBtn2Click(); // edit
    void BitBtn3Click(); // delete

    static const QStringList& wilayas();

    DataSource* DataSource1;
    DBEdit* DBEdit1;         // NumMica
    DBEdit* DBEdit2;         // DirectionG
    DBEdit* DBEdit3;         // NomEtab
    DBEdit* DBEdit4;         // Annee_Sch
    DBEdit* DBEdit5;         // Daira
    DBEdit* DBEdit6;         // Commune
    DBComboBox* DBComboBox1; // Wilaya
    QToolButton* BitBtn1;
    QToolButton* BitBtn2;
    QToolButton* BitBtn3;
};

} // namespace zarvik
