/*
 * Populates a database that createDatabaseFile has already built, using raw SQLite calls.
 * fillSampleData writes fixed reference rows and then beneficiaries whose values cycle through
 * short word lists by row index. fillStressData writes one particulars row and beneficiaries whose
 * text is padded to fixed lengths by filled. Both functions prepare the same 19-column Benefis
 * insert, bind each row's values by position in column order, and run all inserts inside one
 * transaction that the final COMMIT closes. The reference inserts use explicit keys, so each
 * function expects a database without those rows.
 */
#include "tools/SampleData.h"

#include <QByteArray>
#include <QList>
#include <sqlite3.h>

namespace zarvik {

void fillSampleData(const QString& databasePath, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(databasePath.toUtf8().constData(), &db);
    // The BEGIN here opens the transaction that the COMMIT after the loop closes, so the reference
    // rows and every beneficiary are written in one go.
    sqlite3_exec(db,
                 "BEGIN;"
                 "INSERT INTO Categorie VALUES (1,'يتيم'),(2,'معوز');"
                 "INSERT INTO etablis VALUES (1,'مدرسة ابن باديس'),(2,'متوسطة الأمير عبد القادر');"
                 "INSERT INTO INFO VALUES (12345,'الجزائر وسط','مدرسة النور "
                 "الابتدائية','2025/2026','الجزائر ',"
                 "'باب الوادي',0,'باب الوادي');",
                 nullptr, nullptr, nullptr);
    const QList<QByteArray> family{"بن علي", "بوزيد", "خليفة", "مرابط",
                                   "بلقاسم", "زروقي", "حداد",  "قاسي"};
    const QList<QByteArray> given{"محمد", "أحمد", "فاطمة", "زهرة",
                                  "يوسف", "سعيد", "مريم",  "عبد الرحمن"};
    const QList<QByteArray> levels{"اولى", "ثانية", "ثالثة", "رابعة", "خامسة"};
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Benefis (Num_EXNais,Categ,Nom_B,Prenom_B,NomPer_B,DateN_B,Num_Dosier,LieuN_B,"
        "Class_B,Libelle,Remarque,Num_ccp,numclass_B,numidscol,Nommer_B,Nomwassi,Prenomwassi,"
        "Numidwassi,cleccp) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        // The lists are indexed modulo their size, so names repeat after eight rows; for example,
        // i = 9 takes family[1].
        const QByteArray nom = family[i % family.size()];
        // A worked case is i = 7. The first value is "1007", right-justified to "01007". Since 7 %
        // 3 is nonzero, the row gets the first category. NomPer_B is kept because 7 % 5 is not 0.
        // The date is "08/08/2015", and day and month always run from 1 to 9. Num_Dosier is "8",
        // so it is unique from 1 upwards.
        const QList<QByteArray> v{QByteArray::number(1000 + i).rightJustified(5, '0'),
                                  i % 3 ? "يتيم" : "معوز",
                                  nom,
                                  given[(i * 3) % given.size()],
                                  i % 5 == 0 ? QByteArray() : given[(i + 1) % given.size()],
                                  QByteArray("0") + QByteArray::number(1 + i % 9) + "/0" +
                                      QByteArray::number(1 + i % 9) + "/2015",
                                  QByteArray::number(i + 1),
                                  "الجزائر",
                                  levels[i % levels.size()],
                                  i % 2 ? "مدرسة ابن باديس" : "متوسطة الأمير عبد القادر",
                                  i % 17 == 0 ? "ملف ناقص" : "",
                                  QByteArray::number(1000000 + i * 37),
                                  QByteArray::number(1 + i % 3),
                                  QByteArray::number(1000000000000000LL + i),
                                  "فاطمة الزهراء " + nom,
                                  nom,
                                  given[(i + 2) % given.size()],
                                  QByteArray::number(100000000000000000LL + i),
                                  QByteArray::number(10 + i % 90)};
        // Index 6 is Num_Dosier and is bound as an integer. A null QByteArray, such as NomPer_B
        // when i % 5 == 0, is bound as NULL. A remark of "" is empty but not null, so it is stored
        // as empty text.
        for (int k = 0; k < v.size(); ++k) {
            if (k == 6)
                sqlite3_bind_int(st, k + 1, v[k].toInt());
            else if (v[k].isNull())
                sqlite3_bind_null(st, k + 1);
            else
                sqlite3_bind_text(st, k + 1, v[k].constData(), int(v[k].size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        // The reset lets the same statement be stepped again; each parameter is bound anew on the
        // next pass.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

namespace {
// A text of exactly n characters made of the given words.
QByteArray filled(const QString& words, int n) {
    // Appends the words and a space until the text reaches n characters, then cuts it to exactly
    // n. For example, words "AB" with n = 3 gives "AB " and then "ABA". The n counts UTF-16 units,
    // so the UTF-8 result is longer in bytes for Arabic.
    QString out;
    while (out.size() < n)
        out += words + QLatin1Char(' ');
    out = out.left(n);
    // A trailing space is replaced by the first character of the words, so the text keeps its
    // length n and does not end blank.
    if (out.endsWith(QLatin1Char(' ')))
        out[n - 1] = words.at(0);
    return out.toUtf8();
}
} // namespace

void fillStressData(const QString& databasePath, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(databasePath.toUtf8().constData(), &db);
    const QString ar = QStringLiteral("عبد الرحمان بن الحاج");
    const QString latin = QStringLiteral("MOHAMED EL AMINE");
    const QString mixed = QStringLiteral("مدرسة ENNOUR الجديدة");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // All eight INFO values are bound as text, including the "1" and the "0".
    sqlite3_prepare_v2(db, "INSERT INTO INFO VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    const QList<QByteArray> info{"1",
                                 filled(QStringLiteral("مديرية التربية لولاية الجزائر وسط"), 50),
                                 filled(mixed, 50),
                                 "2025/2026",
                                 filled(QStringLiteral("عين الدفلى الكبرى"), 20),
                                 filled(QStringLiteral("سيدي محمد بن علي"), 20),
                                 "0",
                                 filled(QStringLiteral("بئر مراد رايس"), 20)};
    for (int k = 0; k < info.size(); ++k)
        sqlite3_bind_text(st, k + 1, info[k].constData(), int(info[k].size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    // The statement is finalized before st is reused for the Benefis insert.
    sqlite3_finalize(st);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Benefis (Num_EXNais,Categ,Nom_B,Prenom_B,NomPer_B,DateN_B,Num_Dosier,LieuN_B,"
        "Class_B,Libelle,Remarque,Num_ccp,numclass_B,numidscol,Nommer_B,Nomwassi,Prenomwassi,"
        "Numidwassi,cleccp) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        // Every fourth row in Latin letters, every fourth mixed; one in four leaves names empty.
        const QString words = i % 4 == 1 ? latin : i % 4 == 2 ? mixed : ar;
        const bool empty = i % 4 == 3;
        // The lambda reads empty and words by reference for the current row. On an empty row,
        // every field built by text() becomes a null QByteArray and is bound as NULL, while the
        // fields filled directly keep their full length.
        auto text = [&](int n) { return empty ? QByteArray() : filled(words, n); };
        // Apart from the name fields, only Num_Dosier changes from row to row (99990 + i); the
        // other values are the same in every row.
        const QList<QByteArray> v{"99999/2015",
                                  filled(QStringLiteral("ذوي الاحتياجات الخاصة"), 25),
                                  text(20),
                                  text(30),
                                  text(25),
                                  "31/12/2015",
                                  QByteArray::number(99990 + i),
                                  text(20),
                                  filled(QStringLiteral("السنة الخامسة من التعليم الابتدائي"), 40),
                                  filled(QStringLiteral("مدرسة الشهيد بن مهيدي"), 32),
                                  text(25),
                                  "00999999999999999999",
                                  filled(QStringLiteral("خامسة أ"), 10),
                                  "9999999999999999",
                                  text(25),
                                  text(25),
                                  text(30),
                                  "999999999999999999",
                                  "99"};
        for (int k = 0; k < v.size(); ++k) {
            if (k == 6)
                sqlite3_bind_int(st, k + 1, v[k].toInt());
            else if (v[k].isNull())
                sqlite3_bind_null(st, k + 1);
            else
                sqlite3_bind_text(st, k + 1, v[k].constData(), int(v[k].size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace zarvik
