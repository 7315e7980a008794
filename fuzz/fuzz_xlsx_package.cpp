// libFuzzer entry: the input is a whole .xlsx file, read through the reader's public API.
#include "FuzzWorkbook.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = zarvik::fuzz::scratchPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    zarvik::fuzz::readWorkbook(path);
    return 0;
}
