#pragma once

#include <QString>

// A file the console keeps that turned out unusable (not in its format, cut short, a folder in its place) is
// never destroyed: it moves aside as "<path>.bad", or "<path>.bad1", "<path>.bad2"... when older ones are
// there, so none is overwritten, and a new file can take its place.
namespace badfile {

// The first of "<path>.bad", "<path>.bad1", "<path>.bad2"... that is free; empty when none is.
QString freeName(const QString& path);

// Renames the file (or folder) at path to the first free name; that name, or empty when it could not move.
// Renaming, not copying, works even for a file that cannot be read.
QString keepAside(const QString& path);

} // namespace badfile
