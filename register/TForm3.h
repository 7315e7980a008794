#pragma once

#include <QWidget>

namespace zarvik {

// The register window. Closing it (by any means) shows the main menu again.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    void FormClose();

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace zarvik
