#pragma once
// The fonts of painted drawings, loaded from files we ship with (the Debian packages
// fonts-ipaexfont and fonts-noto-cjk) so that a drawing never depends on the desktop's fonts.
// Needs a QGuiApplication.
#include <QFont>
#include <QString>

namespace harv {

// The font family for drawing texts: IPAexGothic, else Noto Sans CJK JP, else the
// application's default family when neither file is found.
QString drawingFontFamily();
// The monospaced family (dimension figures, grid bubbles): Noto Sans Mono CJK JP when its
// file is found, else the drawing family.
QString monoFontFamily();

// A drawing font at a pixel size (the em height). IPAexGothic has no bold face and Qt does
// not embolden it reliably, so bold texts are emboldened by the painter (see painter.cpp).
QFont drawingFont(int pixelSize, bool mono);

}  // namespace harv
