#include "program/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zarvik {

namespace {

// Texts of the standard dialogs the program shows that Qt's Arabic catalog (Qt 6.4) leaves
// untranslated. Asked before the catalog, so it answers only for these.
class MissingArabic : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QByteArray, QString> texts{
            {"QPrintSettingsOutput|Pages", QStringLiteral("الصفحات")},
            {"QPrintSettingsOutput|Specify pages or ranges separated by commas. Ranges are "
             "specified by two numbers separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, "
             "6, 7 and 9.",
             QStringLiteral("اكتب الصفحات أو مجالاتها مفصولة بفواصل، والمجال رقمان بينهما شرطة. "
                            "مثلا: 3,5-7,9 يطبع الصفحات 3 و5 و6 و7 و9.")},
            {"QPrintSettingsOutput|Off", QStringLiteral("بدون")}, // printing on both sides
            {"QPrintSettingsOutput|Long side binding",
             QStringLiteral("التجليد على الحافة الطويلة")},
            {"QPrintSettingsOutput|Short side binding",
             QStringLiteral("التجليد على الحافة القصيرة")},
            {"QPageSetupDialog|Page Setup", QStringLiteral("إعداد الصفحة")},
            // The catalog's "ألغِ" reads cut on a button; the program says "إلغاء".
            {"QPlatformTheme|Cancel", QStringLiteral("إلغاء")},
            {"QPrintPropertiesWidget|Advanced", QStringLiteral("متقدم")},
            // "Save As" in the catalog reads "احفظ كَ‍" (a joiner after a lone letter).
            {"QFileDialog|Save As", QStringLiteral("حفظ باسم")},
        };
        return texts.value(QByteArray(context) + '|' + sourceText);
    }
};

} // namespace

bool installQtTranslations(QCoreApplication& app) {
    auto* catalog = new QTranslator(&app);
    bool found = false;
    for (const QString& folder :
         {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (catalog->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
            found = true;
            break;
        }
    }
    if (found)
        QCoreApplication::installTranslator(catalog);
    else
        delete catalog;
    // Installed last, asked first.
    QCoreApplication::installTranslator(new MissingArabic(&app));
    return found;
}

} // namespace zarvik
