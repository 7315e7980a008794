#pragma once

#include <QIcon>
#include <QPixmap>

namespace zarvik {

// The program's own pictures, drawn at any size: the logo and the button pictures.
// Names: logo, register, print, settings, about, exit, info, categories, receiving, home,
// confirm, edit, delete, import, empty, save, restore, close, add, cancel, excel, reset, form.
QPixmap picture(const QString& name, int size);
QIcon pictureIcon(const QString& name, int size = 64);
// The guide pictures of the postal account number, drawn at any size (about 3 : 1):
// "cheque", a postal cheque, whose account number has ten digits, and "card", a postal
// current-account card, whose number has eight. The place of the number and its key is marked.
QPixmap guidePicture(const QString& name, const QSize& size);

} // namespace zarvik
