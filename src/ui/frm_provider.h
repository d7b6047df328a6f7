#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>

class QLineEdit;

// A link with the link pointer. Drawn by default as plain black text that turns blue and underlined under
// the pointer; it can also stay blue and underlined, or stay plain text.
class ProviderLink : public QLabel
{
    Q_OBJECT

public:
    enum class Look { HoverHighlight, AlwaysHighlighted, Plain };

    explicit ProviderLink(QWidget* parent = nullptr, Look look = Look::HoverHighlight);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Look m_look;
    bool m_hovered = false;
};

// The user's web SMS account and the phone the messages go to.
struct LogonDetails
{
    QString userName;
    QString password;
    QString destination;

    bool operator==(const LogonDetails&) const = default;
};

// "SMS Provider Logon Details": the user name, password and phone number of the user's web SMS account, with
// links to the provider's web site and to its script. It shows the details it is given; OK, which refuses an
// empty user name or password, gives back the three as typed for the caller to keep. The title-bar close is
// a Cancel.
class frmProvider : public QDialog
{
    Q_OBJECT

public:
    explicit frmProvider(const LogonDetails& current = {}, QWidget* parent = nullptr);

    // The details OK confirmed; until then (and after Cancel) the ones the dialog was given.
    LogonDetails chosen() const { return m_chosen; }

    // The links' texts before a script header has given them theirs.
    static QString defaultWebSite();
    static QString defaultScriptFolder();
    void setLinks(const QString& webSite, const QString& scriptPath);

    // The commands tried to open the script; tests replace them.
    void setEditorCommands(const QStringList& editors) { m_editors = editors; }

    QLineEdit* Text1() const { return m_userName; }
    QLineEdit* Text2() const { return m_password; }
    QLineEdit* Text3() const { return m_destination; }
    ProviderLink* Label40() const { return m_webSite; }
    ProviderLink* Label7() const { return m_script; }
    // Says why the provider's start address will not receive the logins; hidden when it will.
    QLabel* addressRefusal() const { return m_refusal; }

    void OK_Click();
    void Cancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_destination = nullptr;
    ProviderLink* m_webSite = nullptr;
    ProviderLink* m_script = nullptr;
    QLabel* m_refusal = nullptr;
    QStringList m_editors;
    LogonDetails m_chosen;
};

inline constexpr char16_t kNothingEnteredMessage[] = u"Error: UserName and Password can't contain nothing";
inline constexpr char16_t kNothingEnteredTitle[] = u"Error Nothing Entered";
inline constexpr char16_t kHeaderMissingMessage[] =
    u"[Provider] header missing, try a different provider script.";
