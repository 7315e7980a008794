#pragma once

#include "controls/DBGrid.h"
#include "data/DataSource.h"
#include "digitization/DigitizationImport.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>

namespace zarvik {

// The digitization window: imports the ministry's workbook into rakmana, shows the table and
// empties it.
class TForm11 : public QWidget {
    Q_OBJECT
public:
    explicit TForm11(QWidget* parent = nullptr);
    void BitBtn1Click(); // import
    void BitBtn2Click(); // empty
    void BitBtn7Click(); // close
    void FormShow();
    bool busy() const { return m_busy; }

    DataSource* DataSource1;
    DBGrid* DBGrid1;
    QProgressBar* ProgressBar1;
    QLabel* lblProgress;
    QToolButton* BitBtn1;
    QToolButton* BitBtn2;
    QToolButton* BitBtn3;
    QToolButton* BitBtn4;
    QToolButton* BitBtn5;
    QToolButton* BitBtn7;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

signals:
    void settingsRequested(); // the close button shows the settings window

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setBusy(bool on);
    bool m_busy = false;
};

} // namespace zarvik
