#pragma once

#include <QByteArray>
#include <QString>

// Text files and pages are read as UTF-8; bytes that are not valid UTF-8 are read as Windows-1252 so that
// no byte is lost. Files are written as UTF-8.
QString decodeSystemText(const QByteArray& bytes);

// The same decision taken for each run of bytes between TABs, CRs and LFs on its own: in a file of fields
// and lines, one byte that is not UTF-8 makes only its own field (or line) Windows-1252, and the rest stays
// UTF-8. TAB, CR and LF are single bytes in both encodings, so they stand where they stood.
QString decodeSystemTextFields(const QByteArray& bytes);
QByteArray encodeSystemText(const QString& text);

// Windows-1252 alone (the five bytes it leaves undefined map to the C1 control of the same number).
QString decodeWindows1252(const QByteArray& bytes);
