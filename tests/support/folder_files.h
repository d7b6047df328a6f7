#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>

// The files directly in a folder, by name, with their bytes.
using FolderFiles = QMap<QString, QByteArray>;

inline FolderFiles folderFiles(const QString& folder)
{
    FolderFiles files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// Writes each file into the folder, replacing what was there.
inline void writeFolderFiles(const QString& folder, const FolderFiles& files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(folder + u'/' + it.key());
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.fileName()));
        QCOMPARE(file.write(it.value()), it.value().size());
    }
}

// One file's bytes; "<missing>" when it cannot be read, so that a missing file never equals an empty one.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces one file's content.
inline void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    writeFolderFiles(QFileInfo(path).absolutePath(), {{QFileInfo(path).fileName(), bytes}});
}
