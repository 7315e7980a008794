#pragma once

#include <QString>

class QFileDevice;

namespace zarvik::platform {

// Writes the file's data held by the system to the disk. On failure returns false with the
// system's message in error.
bool flushToDisk(const QString& path, QString* error);
// The same for a file open for writing (after its own buffer has been flushed).
bool flushToDisk(QFileDevice& file, QString* error);
// Gives source the name target in one step, replacing an existing target: at every instant the
// target's name holds the old file or the new one, never none; the change is on the disk when
// the call returns. Never a removal followed by a rename.
bool replaceFile(const QString& source, const QString& target, QString* error);
// Makes a rename inside the folder of path durable, as far as the system allows.
void flushFolderOf(const QString& path);

} // namespace zarvik::platform
