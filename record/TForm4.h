#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace zarvik {

class DataSource;
class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class ProportionalScaler;
class SwitchButton;

// The birth-act key of a digitization identifier: of the trimmed text, the five characters
// before the last two (digits 10 to 14 of a 16-digit identifier); empty for a text shorter than
// seven characters.
QString ExtractContract(const QString& ideleve);
// The search key of a typed birth-certificate number: the trimmed text read as a whole number
// in 32-bit signed range, written with at least five digits (7 -> "00007", -5 -> "-00005").
// Empty text gives an empty key; text that is not such a number gives no key (ok false).
QString birthActSearchKey(const QString& typed, bool* ok);

// The record form: a top-level window of its own (no owner, its own task-bar entry) over the
// current row of the beneficiaries, which the register has put into insert or edit state.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    static constexpr int kDesignWidth = 1145;
    static constexpr int kDesignHeight = 807;

    // --- handlers, one per user event
    void DBEdit2Exit();  // birth-certificate look-up
    void DBEdit16Exit(); // school identity number check
    void DBEdit21Exit(); // guardian's identity number check
    void scSwitch1ChangeState();
    void BitBtn2Click(); // Add
    void BitBtn3Click(); // Confirm
    void BitBtn4Click(); // Exit
    void BitBtn5Click(); // Print: the print menu at the pointer
    void BitBtn1Click(); // "+" beside the categories
    void BitBtn6Click(); // "+" beside the receiving establishments
    void N1Click();      // model 01 of the shown row
    void N2Click();      // model 02 of the shown row
    void FormClose();
    void ShowCustomSuccessMsg(const QString& text);

    // --- what the register's commands do to the form (wired by the program)
    // Empties the twelve entries of a new beneficiary without writing anything into the row.
    void emptyEntries();
    void focusFileNumber();
    void setAccountSwitch(bool on);
    void setAddEnabled(bool enabled);

    // The success panel's pause; tests replace it to look at the panel instead of waiting.
    // Empty restores the one-second block of the user-interface thread.
    static void setSuccessPauseHook(std::function<void(QWidget* panel)> hook);

    DataSource* dsbenefis = nullptr; // the form's own link to BenefisTable

    QFrame* Panel1 = nullptr; // title band
    QFrame* Panel2 = nullptr; // identification band
    QFrame* Panel3 = nullptr; // command column
    QLabel* Label1 = nullptr; // title

    DBEdit* DBEdit1 = nullptr;         // Num_Dosier
    DBEdit* DBEdit2 = nullptr;         // Num_EXNais
    DBEdit* DBEdit3 = nullptr;         // Nom_B
    DBEdit* DBEdit4 = nullptr;         // Prenom_B
    DBEdit* DBEdit5 = nullptr;         // DateN_B
    DBEdit* DBEdit6 = nullptr;         // LieuN_B
    DBEdit* DBEdit8 = nullptr;         // NomPer_B
    DBEdit* DBEdit15 = nullptr;        // Nommer_B
    DBComboBox* DBComboBox1 = nullptr; // Class_B
    DBEdit* DBEdit26 = nullptr;        // numclass_B
    DBEdit* DBEdit7 = nullptr;         // Nomwassi
    DBEdit* DBEdit20 = nullptr;        // Prenomwassi
    DBEdit* DBEdit21 = nullptr;        // Numidwassi
    DBEdit* DBEdit16 = nullptr;        // numidscol
    SwitchButton* scSwitch1 = nullptr;
    DBEdit* DBEdit22 = nullptr;                    // cleccp
    DBEdit* DBEdit10 = nullptr;                    // Num_ccp
    QLabel* Image1 = nullptr;                      // postal account card (eight digits)
    QLabel* Image2 = nullptr;                      // postal cheque (ten digits), on top of the card
    DBLookupComboBox* DBLookupComboBox1 = nullptr; // Categ
    DBLookupComboBox* DBLookupComboBox2 = nullptr; // Libelle
    QToolButton* BitBtn1 = nullptr;                // "+" categories
    QToolButton* BitBtn6 = nullptr;                // "+" receiving establishments
    DBEdit* DBEdit11 = nullptr;                    // Remarque

    QToolButton* BitBtn2 = nullptr; // Add
    QToolButton* BitBtn3 = nullptr; // Confirm
    QToolButton* BitBtn5 = nullptr; // Print
    QToolButton* BitBtn4 = nullptr; // Exit
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;

    ProportionalScaler* ResizeKit1 = nullptr;

signals:
    void closed();              // the window closed, by Exit or by its close box
    void categoriesRequested(); // "+" beside the categories
    void receivingRequested();  // "+" beside the receiving establishments
    // document 5 = model 01, 6 = model 02; range 1 = the current row only
    void printRequested(int document, int range);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void bindEntries();
    void setColours(QWidget* entry, const QColor& background, const QColor& text = QColor());
    void identityCheck(DBEdit* entry, int digits, const QString& warning);
    void openPrintMenu(const QPoint& globalPos);
    void print(int document);
};

} // namespace zarvik
