#pragma once

#include <QIcon>
#include <QPixmap>

namespace zarvik {

// The program's own pictures, drawn at any size: the logo and the button pictures.
// Names: logo, register, print, settings, about, exit, info, categories, receiving, home,
// confirm, edit, delete, import, empty, save, restore, close, add, cancel, excel, reset, form.
QPixmap picture(const QString& name, int size);
QIcon pictureIcon(const QString& name, int size = 64);

} // namespace zarvik
