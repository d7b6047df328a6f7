#pragma once

#include <QStringView>

// The numeric value of a stored text: the number at its start, 0 when it does not start with one.
// Leading blanks are skipped; a sign and a decimal fraction are part of the number ("12abc" is 12,
// "-3" is -3, "1.5" is 1.5, "abc" and "" are 0). Every numeric comparison of a setting goes through here.
double numericValue(QStringView text);
