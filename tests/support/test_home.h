#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// Points the home folder, the install folder, the configuration folder and the runtime folder into one
// temporary folder for the life of the object, so a test never touches the user's files; the session bus is
// one that is not there.
class TestHome
{
public:
    TestHome()
    {
        save("HOME");
        save("QUILLMOTE_HOME");
        save("XDG_CONFIG_HOME");
        save("XDG_DATA_HOME");
        save("XDG_RUNTIME_DIR");
        save("DBUS_SESSION_BUS_ADDRESS");
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("home"));
        root.mkpath(QStringLiteral("install"));
        root.mkpath(QStringLiteral("config"));
        root.mkpath(QStringLiteral("data"));
        root.mkpath(QStringLiteral("runtime"));
        qputenv("HOME", QFile::encodeName(homeDir()));
        qputenv("QUILLMOTE_HOME", QFile::encodeName(installDir()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path() + QStringLiteral("/runtime")));
        // No session bus: nothing a test does reaches the desktop's (its notifications, for one).
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + m_dir.path() +
                                                              QStringLiteral("/runtime/no-bus")));
        QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~TestHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString homeDir() const { return m_dir.path() + QStringLiteral("/home"); }
    QString installDir() const { return m_dir.path() + QStringLiteral("/install"); }
    QString configDir() const { return m_dir.path() + QStringLiteral("/config/Quillmote"); }
    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }

private:
    void save(const char* name)
    {
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    }

    QTemporaryDir m_dir;
    QList<std::pair<QByteArray, QByteArray>> m_saved;
};
