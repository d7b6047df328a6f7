#pragma once

#include "common/window_interfaces.h"

#include <QString>

// The text that stands in for the page's text when the anchor is not found; callers send or show it like
// any other result.
QString
textNotLocatedMessage(); // "Text not located website may have been changed please recapture txt into Quillmote"

// Finds an entry's anchor in the text of a stripped page and returns the 160 characters that begin there
// (fewer at the end of the text), or textNotLocatedMessage(). Characters are Unicode code points: a
// surrogate pair is one character and is never cut in half. A CR LF that ends the text is the line end of
// the stripped-text file: it is searched like the rest, but never part of an extract, which stops before it.
//
// The anchor's first ten characters are searched for ignoring letter case (simple Unicode case folding of
// each character, which never changes the number of characters), counting occurrences without overlap.
// One occurrence locates the anchor. With more, only the first is tried, and it is accepted when one of the
// three-character windows of the page from ten to 158 characters after it equals, exactly, one of the
// anchor's three-character windows from its eleventh character on (windows are shorter at the end of either
// text). An empty anchor is never located.
//
// Sets the progress indicator to 40 after the search and to 50 when it returns.
QString FindText(const QString& pageText, const QString& anchor, ProgressIndicator* progress = nullptr);

// The program's form: reads the stripped-text file (UTF-8, else Windows-1252: decodeSystemText) and searches
// it with FindText. A file that is missing or cannot be read is searched as an empty text, so the result is
// textNotLocatedMessage(): the anchor cannot be shown to be on the page.
QString FindTextInFile(const QString& strippedFilePath, const QString& anchor,
                       ProgressIndicator* progress = nullptr);
