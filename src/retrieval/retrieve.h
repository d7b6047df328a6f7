#pragma once

#include "common/window_interfaces.h"
#include "retrieval/download_page.h"

#include <QLocale>
#include <QString>

class Clock;
struct RunState;
struct Settings;

// "real" for scheduled and paged retrievals, which stamp the entry; "test only" for the settings dialog's
// test, which changes no entry.
enum class RetrieveMode { Real, TestOnly };

// What a retrieval needs of the main window.
class RetrieveHost
{
public:
    virtual ~RetrieveHost() = default;
    virtual StatusLine& statusLine() = 0;
    virtual ProgressIndicator& progressIndicator() = 0;
    // The caption rule for the status just set: "Status: Retrieving" while minimised.
    virtual void applyCaption() = 0;
    // Writes the text into the "Retrieved" column of the current due slot's entry.
    virtual void stampRetrieved(const QString& text) = 0;
};

// A retrieval with no window to report to (a test before the main window exists, the command-line tool):
// keeps the status text, shows no progress and stamps no entry.
class DetachedRetrieveHost final : public RetrieveHost, public StatusLine, public ProgressIndicator
{
public:
    StatusLine& statusLine() override { return *this; }
    ProgressIndicator& progressIndicator() override { return *this; }
    void applyCaption() override {}
    void stampRetrieved(const QString&) override {}
    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override { m_status = text; }
    void setProgress(int) override {}

private:
    QString m_status;
};

struct RetrieveOptions
{
    QString downloadedFile; // the raw body of the last page downloaded
    QString strippedFile;   // its stripped text, then CR LF
    bool interactive = false;
    MessageHost* messages = nullptr;
    QString authUser;
    QString authPassword;
    const Clock* clock = nullptr; // the system clock when none
    // The service's run state: its stop request ends the download; its activity shows the retrieval.
    RunState* run = nullptr;
    QLocale locale = QLocale::system();
};

// The install folder's page files, the user's credentials for servers that ask, unattended.
RetrieveOptions defaultRetrieveOptions(const Settings& settings);

inline constexpr char16_t kStatusRetrieving[] = u"Status: Retrieving";

// Brings one page up to date on disk: downloads it, strips it and writes the stripped-text file the anchor
// search reads. Returns true when both files were written. Shows "Status: Retrieving" meanwhile and puts
// the status text back afterwards; in Real mode stamps the entry's "Retrieved" column, also on failure.
// `whyFailed`, when given, receives the reason of a failure.
bool Retrieve(const QString& pageUrl, RetrieveMode mode, RetrieveHost& host, const RetrieveOptions& options,
              QString* whyFailed = nullptr);

// The settings dialog's test: a test-only retrieval, then the anchor search on success. The text is what
// would be sent ("Retrieve Failure" when the page could not be had); seconds counts whole clock seconds.
struct TestRetrievalResult
{
    bool retrieved = false;
    QString text;
    // Why the page could not be had, when it could not.
    QString failure;
    qint64 seconds = 0;
};
inline constexpr char16_t kRetrieveFailure[] = u"Retrieve Failure";
TestRetrievalResult testRetrieval(const QString& pageUrl, const QString& anchor, RetrieveHost& host,
                                  const RetrieveOptions& options);
