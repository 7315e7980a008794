#pragma once

#include <QAbstractButton>

namespace zarvik {

// An On/Off switch: a rounded track with a sliding knob. A click flips it; setting the state it
// already has changes nothing and tells nothing.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { Off, On };
    explicit SwitchButton(QWidget* parent = nullptr);

    State state() const { return isChecked() ? On : Off; }
    void setState(State state) { setChecked(state == On); }
    QSize sizeHint() const override { return {56, 26}; }

signals:
    void changeState(); // the state changed, by a click or by the program

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace zarvik
