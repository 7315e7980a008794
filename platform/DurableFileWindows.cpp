#include "platform/DurableFile.h"

#include <QDir>
#include <QFileDevice>
#include <io.h>
#include <windows.h>

namespace zarvik::platform {

namespace {

bool fail(QString* error, DWORD code) {
    if (error) {
        wchar_t* text = nullptr;
        const DWORD n =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        *error = n ? QString::fromWCharArray(text, int(n)).trimmed()
                   : QStringLiteral("Windows error %1").arg(code);
        LocalFree(text);
    }
    return false;
}

std::wstring wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool flushToDisk(const QString& path, QString* error) {
    // FlushFileBuffers needs a handle with write access.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail(error, GetLastError());
    const bool ok = FlushFileBuffers(h);
    const DWORD code = GetLastError();
    CloseHandle(h);
    return ok || fail(error, code);
}

bool flushToDisk(QFileDevice& file, QString* error) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (h == INVALID_HANDLE_VALUE)
        return fail(error, ERROR_INVALID_HANDLE);
    return FlushFileBuffers(h) || fail(error, GetLastError());
}

bool replaceFile(const QString& source, const QString& target, QString* error) {
    // One rename over the existing file, written through to the disk before it returns.
    if (!MoveFileExW(wide(source).c_str(), wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(error, GetLastError());
    return true;
}

void flushFolderOf(const QString&) {
    // NTFS journals its folder changes itself, and a Windows folder cannot be flushed like a
    // file; replaceFile writes its rename through.
}

} // namespace zarvik::platform
