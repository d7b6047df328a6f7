/*
 * Small helpers that share no state: trimming of quotes and of a trailing slash (which the file
 * test builds on), the effective user's account name from the password database, and a matcher for
 * "*" wildcards.
 */
#include "common/shell_utils.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString TrimQuotes(const QString& text)
{
    QString trimmed = text.trimmed();
    // For example, `  "a b"  ` becomes `a b`. A lone `"` stays, and quotes inside the text are
    // kept.
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        trimmed = trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

QString trimmedPath(const QString& path)
{
    QString trimmed = TrimQuotes(path);
    // Only one slash goes: "/" becomes empty, so FileExists gives false for it.
    if (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed;
}

bool FileExists(const QString& path)
{
    const QString p = trimmedPath(path);
    if (p.isEmpty())
        return false;
    const QFileInfo info(p);
    return info.exists() && info.isFile() && !info.isHidden();
}

QString GetLogonUserName()
{
    // sysconf gives -1 when there is no fixed limit; a 16384-byte buffer is used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_name)
        return QString();
    return QString::fromLocal8Bit(result->pw_name);
}

// Traced with "a*c" on "abbc": the 'a' matches; the '*' is noted at text position 1; 'c' fails on
// both 'b's, each time moving the star's start on by one; then 'c' matches and the pattern is used
// up.
bool wildcardMatch(QStringView pattern, QStringView text)
{
    // Greedy match with one backtrack point: the last "*" seen.
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty run, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
