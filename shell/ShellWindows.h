#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace zarvik {

// The animated activity indicator of the splash: ten cream points running across.
class ActivityBar : public QWidget {
    Q_OBJECT
public:
    explicit ActivityBar(QWidget* parent = nullptr);
    bool active() const { return m_timer.isActive(); }
    void setActive(bool on) { on ? m_timer.start() : m_timer.stop(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_phase = 0;
};

// A progress bar that holds a position above its maximum as the maximum.
class HoldingProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
    void setPosition(int value) { setValue(std::clamp(value, minimum(), maximum())); }
};

// The splash window: shown at start, hands over to the main menu on the fourth tick.
class TForm8 : public QWidget {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
    void Timer1Timer();

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    HoldingProgressBar* ProgressBar1;
    ActivityBar* scGPActivityBar1;
    QTimer* Timer1;

signals:
    void handedOver(); // the splash has hidden itself: the main menu takes over
};

// The main menu: the home window.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();

    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton5;

signals:
    void registerRequested();
    void aboutRequested();
    void settingsRequested();
};

// The settings hub: three buttons to the reference windows and one back home.
class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtn7Click();
    void FormClose();

    QToolButton* SpeedButton1;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* BitBtn7;

signals:
    void establishmentRequested();
    void categoriesRequested();
    void receivingRequested();
    void homeRequested(); // the window closed: the main menu shows again

protected:
    void closeEvent(QCloseEvent* e) override;
};

// The about window.
class TForm10 : public QWidget {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);
    void Label2Click();

    QLabel* Label2;
    QStatusBar* StatusBar1;
    static QString webPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zarvik
