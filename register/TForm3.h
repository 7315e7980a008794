#pragma once

#include <QWidget>

class QAction;
class QMenuBar;

namespace zarvik {

// The register window. Closing it (by any means) shows the main menu again. Its menu bar holds
// the entry that opens the digitization window.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    void FormClose();
    void N18Click();

    QMenuBar* MainMenu1 = nullptr;
    QAction* N18 = nullptr;

signals:
    void digitizationRequested();
    void homeRequested(); // the window closed: the main menu shows again

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace zarvik
