#pragma once

#include "register/ExcelExport.h"

#include <QColor>
#include <QModelIndex>
#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QStatusBar;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;

namespace zarvik {

class AsSearchBox;
class DBGrid;
class DBLookupComboBox;
class DBNavigator;

// The register window, the clerk's working hub: the grid of beneficiaries with its search,
// sorting and establishment filter, the command column, the main menu and the row menu, and a
// status bar with the date, the time and the number of listed rows. It works on the data
// module's BenefisTable, which the record form, the documents and the maintenance commands
// share, so its filter, sort order and current row are theirs too. Closing it (by any means)
// only hides it and shows the main menu again.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    // Once, at creation: re-read the beneficiaries, sort by file number, go to the last row,
    // colour the search box. A closed data set stops it at the first step with its error.
    void FormCreate();
    void FormClose();
    void Timer1Timer();
    void DBGrid1DrawColumnCell(QPainter* p, QStyleOptionViewItem& option, const QModelIndex& index);
    void DBGrid1MouseUp(Qt::MouseButton button, const QPoint& viewportPos);
    void DBGrid1TitleClick(int column);
    void DBGrid1DblClick();
    void DBLookupComboBox2Click();
    void SpeedButton1Click();
    void GroupBox1Click();
    void AsSearchBox1Change();

    // Commands.
    void BitBtn1Click(); // add
    void BitBtn2Click(); // edit
    void BitBtn3Click(); // delete
    void BitBtn4Click(); // leave the register
    void BitBtn6Click(); // cancel
    void N9Click();      // new beneficiary from the menu
    void N14Click();     // end the program
    void N5Click();
    void N6Click();
    void N7Click();
    void N13Click();
    void N18Click();
    void N3Click();  // the documents folder
    void N16Click(); // backup
    void N17Click(); // restore
    void N19Click(); // empty the register
    // Printing and export.
    void BitBtn5Click();
    void BitBtn7Click();
    void N21Click();
    void N24Click();
    void MenuItemPrint1Click();

    QMenuBar* MainMenu1 = nullptr;
    QAction *N8 = nullptr, *N9 = nullptr, *N11 = nullptr, *N14 = nullptr;
    QAction *N1 = nullptr, *N5 = nullptr, *N6 = nullptr, *N7 = nullptr;
    QAction *N2 = nullptr, *N16 = nullptr, *N17 = nullptr, *N19 = nullptr;
    QAction* N18 = nullptr;
    QAction* N3 = nullptr;
    QAction *N15 = nullptr, *N22 = nullptr, *N21 = nullptr, *N23 = nullptr, *N24 = nullptr;
    QAction *N4 = nullptr, *N10 = nullptr, *N12 = nullptr, *N13 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItemPrint1 = nullptr;

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Panel2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    AsSearchBox* AsSearchBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    DBLookupComboBox* DBLookupComboBox1 = nullptr;
    DBLookupComboBox* DBLookupComboBox2 = nullptr;
    QLineEdit* EditFrom = nullptr;
    QLineEdit* EditTo = nullptr;
    QToolButton* BitBtn5 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QToolButton* BitBtn7 = nullptr;
    QWidget* Panel3 = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QToolButton* BitBtn6 = nullptr;
    QToolButton* BitBtn3 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QToolButton* BitBtn4 = nullptr;
    DBGrid* DBGrid1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[5] = {};
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // The Excel export of the grid; it keeps the file name from one export to the next.
    ExcelExport SMExportMonitor1;

    static QColor cream();
    static QColor remarkRed();

public slots:
    // The record form closed: Edit, Delete and Cancel are enabled again.
    void recordFormClosed();

signals:
    void homeRequested(); // the window closed: the main menu shows again
    void digitizationRequested();
    void recordFormRequested(); // show the record form over the current row
    // A new beneficiary was started for the record form: its entries empty, its account-length
    // switch On, and (for the Add button) the focus in its file number.
    void newRecordStarted(bool focusFileNumber);
    void categoriesRequested();
    void receivingRequested();
    void establishmentRequested();
    void aboutRequested();
    void backupRequested();
    void restoreRequested();
    void emptyRequested();
    // Shows document 1 to 6 (frxReport1 to frxReport6) and returns when its preview closes.
    // range: -1 leaves the bindings' row ranges as they are, otherwise a ReportBinding::Range
    // for the binding the document walks.
    void printRequested(int document, int range);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolPanel();
    void buildCommandColumn();
    void buildGrid();
    void buildStatusBar();
};

} // namespace zarvik
