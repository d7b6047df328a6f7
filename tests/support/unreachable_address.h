#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

// An address on 127.0.0.1 whose port was free a moment ago and has nobody listening now: a page that cannot
// be had.
inline QString unreachableAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}
