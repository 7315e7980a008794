#pragma once

#include <QWidget>

namespace zarvik {

// The record form: a top-level window of its own over the current row of the beneficiaries.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

} // namespace zarvik
