/*
 * Keeps the database password's salted PBKDF2 hash. authViewSql derives a hash under a fresh
 * random salt and writes it as the constant columns of a view. parseAuthView reads salt, cost and
 * hash back from the stored view text, so a caller can run derive with them and compare the
 * results.
 */
#include "data/Password.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

namespace zarvik::password {

QString configured() {
    const QByteArray env = qgetenv(kEnvironmentVariable);
    // A variable that is set but empty still counts as the configured password; only an unset one
    // falls back to the default.
    if (!env.isNull())
        return QString::fromUtf8(env);
    return QStringLiteral("kro#tiv");
}

QByteArray derive(const QString& password, const QByteArray& salt, int rounds) {
    // PBKDF2-HMAC-SHA256, one block of 32 bytes.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    QByteArray block = salt;
    // PBKDF2's big-endian block index one is appended to the salt; a 32-byte output needs no
    // second block.
    block.append("\0\0\0\1", 4);
    mac.addData(block);
    QByteArray u = mac.result();
    QByteArray out = u;
    // Each later round MACs the previous round's output and XORs it into the result, so rounds of
    // 1 or less return the first MAC alone.
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < out.size(); ++j)
            out[j] = char(out[j] ^ u[j]);
    }
    return out;
}

QString authViewSql(const QString& password) {
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray hash = derive(password, salt, kRounds);
    return QStringLiteral("CREATE VIEW %1 AS SELECT '%2' AS salt, %3 AS rounds, '%4' AS hash;")
        .arg(QLatin1String(kAuthView), QString::fromLatin1(salt.toHex()), QString::number(kRounds),
             QString::fromLatin1(hash.toHex()));
}

bool parseAuthView(const QString& storedSql, Record* record) {
    // SQLite keeps the statement's text as it was written, without the closing semicolon.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("CREATE VIEW %1 AS SELECT '([0-9a-f]{2,128})' AS salt, ([0-9]{1,9}) AS "
                       "rounds, '([0-9a-f]{2,128})' AS hash;?")
            .arg(QLatin1String(kAuthView))));
    const auto m = form.match(storedSql);
    if (!m.hasMatch())
        return false;
    record->salt = QByteArray::fromHex(m.captured(1).toLatin1());
    record->rounds = m.captured(2).toInt();
    record->hash = QByteArray::fromHex(m.captured(3).toLatin1());
    return true;
}

} // namespace zarvik::password
