/*
 * Finds the font families for painted text and builds fonts from them. Each lookup tries the
 * candidate files in order, registers the first that loads with Qt and takes a family name from
 * it. The drawing and mono families are worked out on first call and kept for the process, so the
 * application should exist by then. The mono lookup falls back on the drawing one, which ends at
 * the application's default font.
 */
#include "workspace/paint/fonts.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace harv {

namespace {

// Files looked for in order: beside the program (a Windows installation ships them in
// fonts/), then where the Debian packages put them.
QStringList candidates(const QString& fileName, const QString& debianPath) {
  QStringList out;
  // applicationDirPath() needs an application object; without one only the installed path is
  // tried.
  if (QCoreApplication::instance())
    out << QCoreApplication::applicationDirPath() + "/fonts/" + fileName;
  out << debianPath;
  return out;
}

// The families of the first candidate file that loads; empty when none does.
QStringList loadFirst(const QStringList& files) {
  for (const QString& f : files) {
    if (!QFile::exists(f)) continue;
    const int id = QFontDatabase::addApplicationFont(f);
    // A negative id means Qt could not load the file, and the next candidate gets its turn.
    if (id >= 0) return QFontDatabase::applicationFontFamilies(id);
  }
  return {};
}

const QStringList& notoFamilies() {
  // Loaded once and shared by both lookups; an empty result is kept too, so the files are not
  // tried again.
  static const QStringList families = loadFirst(candidates(
      "NotoSansCJK-Regular.ttc", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
  return families;
}

QString pick(const QStringList& families, const QString& wanted) {
  // One collection file registers several families, hence the exact match by name.
  for (const QString& f : families)
    if (f == wanted) return f;
  return {};
}

}  // namespace

QString drawingFontFamily() {
  static const QString family = [] {
    const QStringList ipa = loadFirst(
        candidates("ipaexg.ttf", "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"));
    if (!ipa.isEmpty()) return ipa.front();
    if (QString noto = pick(notoFamilies(), "Noto Sans CJK JP"); !noto.isEmpty()) return noto;
    return QGuiApplication::font().family();
  }();
  return family;
}

QString monoFontFamily() {
  static const QString family = [] {
    if (QString mono = pick(notoFamilies(), "Noto Sans Mono CJK JP"); !mono.isEmpty()) return mono;
    return drawingFontFamily();
  }();
  return family;
}

QFont drawingFont(int pixelSize, bool mono) {
  QFont f(mono ? monoFontFamily() : drawingFontFamily());
  f.setPixelSize(pixelSize);
  f.setStyleStrategy(QFont::PreferAntialias);
  if (mono) f.setStyleHint(QFont::Monospace);
  return f;
}

}  // namespace harv
