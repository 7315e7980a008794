#include "digitization/TForm11.h"

#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QShowEvent>
#include <QSysInfo>

namespace zarvik {

TForm11::TForm11(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("إدارة قاعدة البيانات"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(967, 538);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setGeometry(0, 0, 967, 57);
    header->setFrameShape(QFrame::StyledPanel);
    makeLabel(header, QStringLiteral("Label1"), QStringLiteral("إدارة قاعدة البيانات"),
              windowsFont(QStringLiteral("Traditional Arabic"), 26, true), QRect(200, 0, 767, 57));
    const QFont buttonFont = windowsFont(QStringLiteral("Times New Roman"), 12, true);
    BitBtn7 = bitButton(header, QStringLiteral("BitBtn7"), QStringLiteral("إغلاق النافذة"),
                        QStringLiteral("close"), buttonFont, QRect(8, 8, 170, 41));

    // Right column: two frames of buttons, picture to the right of the caption.
    auto* upper = new QGroupBox(QStringLiteral("بيانات الرقمنة"), this);
    upper->setObjectName(QStringLiteral("GroupBox1"));
    upper->setFont(buttonFont);
    upper->setGeometry(967 - 287, 62, 282, 185);
    auto* lower = new QGroupBox(QStringLiteral("قاعدة بيانات البرنامج"), this);
    lower->setObjectName(QStringLiteral("GroupBox2"));
    lower->setFont(buttonFont);
    lower->setGeometry(967 - 287, 255, 282, 255);
    auto column = [&](QWidget* frame, const QString& name, const QString& caption,
                      const QString& pic, int y) {
        QToolButton* b = bitButton(frame, name, caption, pic, buttonFont, QRect(10, y, 262, 64));
        b->setLayoutDirection(Qt::RightToLeft);
        return b;
    };
    BitBtn1 =
        column(upper, QStringLiteral("BitBtn1"), QStringLiteral("إستيراد جدول بيانات ملف الرقمنة"),
               QStringLiteral("import"), 36);
    BitBtn2 = column(upper, QStringLiteral("BitBtn2"),
                     QStringLiteral("تفريغ جدول بيانات ملف الرقمنة"), QStringLiteral("empty"), 108);
    BitBtn3 = column(lower, QStringLiteral("BitBtn3"), QStringLiteral("حفظ قاعدة البيانات"),
                     QStringLiteral("save"), 36);
    BitBtn4 = column(lower, QStringLiteral("BitBtn4"), QStringLiteral("إسترجاع قاعدة البيانات"),
                     QStringLiteral("restore"), 108);
    BitBtn5 = column(lower, QStringLiteral("BitBtn5"), QStringLiteral("تفريغ حقول قاعدة البيانات"),
                     QStringLiteral("empty"), 180);
    for (QToolButton* b : {BitBtn3, BitBtn4, BitBtn5})
        b->setEnabled(false); // the database's own commands live in the register window

    // Left: caption band with the percentage, the grid, the progress bar under it.
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("Panel2"));
    band->setGeometry(0, 62, 967 - 292, 40);
    band->setFrameShape(QFrame::StyledPanel);
    makeLabel(band, QStringLiteral("Label2"), QStringLiteral("جدول بيانات ملف الرقمنة"),
              windowsFont(QStringLiteral("Times New Roman"), 14, true),
              QRect(120, 0, 967 - 292 - 120, 40));
    lblProgress =
        makeLabel(band, QStringLiteral("lblProgress"), QStringLiteral("0%"),
                  windowsFont(QStringLiteral("Times New Roman"), 16, true), QRect(6, 0, 110, 40));
    lblProgress->hide();

    DataSource1 = new DataSource(this, dm->FDTable1);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 104, 967 - 292, 538 - 104 - 22 - 17);
    QList<GridColumn> columns;
    for (const char* f : {"ideleve", "nom", "prenom", "gender", "dateN", "jugment", "type_numact",
                          "annee_insc_naiss", "numact", "lieuN", "niveau", "class", "Filiere",
                          "numk", "annee_isncp"}) {
        const QString name = QString::fromLatin1(f);
        columns.append({name, name, Qt::AlignLeft,
                        name == "nom"       ? 68
                        : name == "prenom"  ? 119
                        : name == "ideleve" ? 150
                                            : 0});
    }
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setColumns(columns);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(0, 538 - 22 - 17, 967 - 292, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 538 - 22, 967, 22);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setMinimumWidth(850);
    // The computer's name is Latin text; the panel keeps it at its right end all the same.
    StatusPanel0->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    StatusPanel1 = new QLabel(QStringLiteral("إسم الجهاز المتصل"), StatusBar1);
    StatusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0, 1);
    StatusBar1->addWidget(StatusPanel1);

    connect(BitBtn1, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(BitBtn7, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn7Click(); }); });
    centreOnScreen(this);
}

void TForm11::setBusy(bool on) {
    m_busy = on;
    for (QToolButton* b : {BitBtn1, BitBtn2, BitBtn7})
        b->setEnabled(!on);
}

void TForm11::BitBtn1Click() {
    if (m_busy)
        return; // no second import while a pass runs
    if (!dm->OpenDialog1.execute(QString::fromLatin1(DigitizationImport::kWorkbookFilter)))
        return;
    setBusy(true);
    lblProgress->setText(QStringLiteral("0%"));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    lblProgress->show();
    repaint();
    DigitizationImport importer(*dm);
    // The label and the bar change only when the percentage does; the window repaints and
    // answers then, or when 30 ms have passed, rather than after every one of the rows, whose
    // event pumping alone added a tenth of a second to 50,000 rows.
    QElapsedTimer sincePump;
    sincePump.start();
    int shown = -1;
    importer.onProgress = [this, &sincePump, &shown](int p) {
        if (p == shown && sincePump.elapsed() < 30)
            return;
        if (p != shown) {
            shown = p;
            lblProgress->setText(QString::number(p) + QLatin1Char('%'));
            ProgressBar1->setValue(p);
        }
        QCoreApplication::processEvents();
        sincePump.restart();
    };
    // A long read shows its progress too: the bar and the label follow the share of the sheet
    // read, once the read has taken half a second (a short one shows nothing), with the same
    // pacing as the pass.
    QElapsedTimer reading;
    reading.start();
    int shownRead = -1;
    importer.onReadProgress = [this, &reading, &sincePump, &shownRead, &shown](int p) {
        if (reading.elapsed() < 500 || (p == shownRead && sincePump.elapsed() < 30))
            return;
        if (p != shownRead) {
            shownRead = p;
            shown = -1; // the pass's first percentage is shown whatever it is
            lblProgress->setText(QString::number(p) + QLatin1Char('%'));
            ProgressBar1->setValue(p);
        }
        QCoreApplication::processEvents();
        sincePump.restart();
    };
    importer.onGridAttached = [this](bool attached) {
        DBGrid1->setDataSource(attached ? DataSource1 : nullptr);
    };
    auto finish = [this] {
        ProgressBar1->hide();
        lblProgress->hide();
        setBusy(false);
    };
    try {
        const DigitizationImport::Result r = importer.run(dm->OpenDialog1.fileName);
        finish();
        dialogs().message(DigitizationImport::successText(r));
    } catch (const ImportError& e) {
        finish();
        dialogs().error(QStringLiteral("حدث خطأ أثناء الاستيراد: ") + e.message());
    } catch (...) {
        finish(); // the buttons come back whatever went wrong; the default error box follows
        throw;
    }
}

void TForm11::BitBtn2Click() {
    if (m_busy)
        return;
    if (!dialogs().confirm(QStringLiteral("هل تريد فعلا تفريغ الجدول") + QLatin1Char('\n') +
                           QStringLiteral("تفريغ الجدول "))) {
        close();
        return;
    }
    dm->FDTable1->close(); // changes still held in its cache are dropped
    dm->FDCommand1->commandText = QStringLiteral("DELETE FROM rakmana");
    dm->FDCommand1->execute();
    dm->FDTable1->open();
    dm->RakmanaTable->close();
    dm->RakmanaTable->open();
    dm->RakmanaTable->refresh();
}

void TForm11::BitBtn7Click() {
    emit settingsRequested();
    close();
}

void TForm11::FormShow() {
    StatusPanel0->setText(QSysInfo::machineHostName().left(256));
}

void TForm11::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        guarded([this] { FormShow(); });
}

} // namespace zarvik
