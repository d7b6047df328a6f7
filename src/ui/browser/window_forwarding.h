/*
 * Declares the two adapters through which the script interpreter reaches the main window and the
 * browser, each overriding its interface's members. Both keep references only, so the window,
 * browser host and key sender must outlive them.
 */
#pragma once

#include "forwarding/script_interpreter.h"

class BrowserHost;
class KeySender;
class frmList;

// The main window as a forwarding sees it.
class FrmListForwarding : public ForwardingWindow
{
public:
    explicit FrmListForwarding(frmList& window) : m_window(window) {}

    QString statusText() const override;
    void setStatusText(const QString& text) override;
    void setProgress(int value) override;
    void setEntryButtonsEnabled(bool enabled) override;
    bool isMinimized() const override;
    void showNormal() override;
    void showMinimized() override;
    void showNormalCaption() override;
    void showSendingArea() override;
    void stopSendingTimers() override;
    void showEntryList() override;
    void setPageTimerRunning(bool running) override;
    void stopServiceTick() override;
    PageWatch& pageWatch() override;
    void setEntryField(int row, int field, const QString& text) override;

private:
    frmList& m_window;
};

// The embedded browser as a forwarding sees it.
class BrowserForwarding : public ForwardingBrowser
{
public:
    BrowserForwarding(BrowserHost& host, KeySender& keys) : m_host(host), m_keys(keys) {}

    void navigate(const QString& address) override;
    void stopLoading() override;
    int readyState() override;
    void TypeValue(const QString& text) override;
    void PressKey(ScriptKey key) override;
    qint16 flushCredentials() override;

private:
    BrowserHost& m_host;
    // Text and key presses go to this sender rather than to the host directly.
    KeySender& m_keys;
};
