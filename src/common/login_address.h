#pragma once

#include <QString>
#include <QUrl>

// Where the user's logins may go. A password sent over plain http can be read by anyone on the way, and a
// page of another kind (data:, file:, javascript:) belongs to no provider at all: logins go only to https
// addresses, and to plain http only on this machine's own loopback (the provider simulator lives there).

// True for "localhost" and the loopback addresses (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString& host);

// True for an https address with a host, or an http address whose host is a loopback one.
bool isLoginAddress(const QUrl& url);

// Why a provider script's start address may not receive the user's logins; empty when it may.
QString startAddressRefusal(const QString& startAddress);
