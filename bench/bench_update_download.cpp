// How long a provider bundle takes to come through the update download, which reads 8 bytes at a time with a
// 0.5 ms pause after each read: the download alone (as the update dialog configures it, figures worked out
// after every read), and the whole dialog (offscreen) from being shown to the end of its attempt, which adds
// its 0.25 s wait before connecting, the labels and the split. The server is tests/servers/update_server.py
// on 127.0.0.1.
//   build/bench/bench_update_download
//   build/bench/bench_update_download --benchmark_filter=Dialog/20480

#include "common/clock.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "common/window_interfaces.h"
#include "support/update_server.h"
#include "ui/frm_http_upload_download.h"
#include "updates/update_download.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class SilentMessages final : public MessageHost
{
public:
    MsgAnswer message(const QString&, const QString&, MsgIcon, MsgButtons) override { return MsgAnswer::Ok; }
};

// Started in main, and stopped there before the application object goes.
UpdateServer* g_server = nullptr;

UpdateServer& server()
{
    return *g_server;
}

// A bundle of `size` bytes: scripts of about 2 KB, every line ended by CR LF.
QByteArray bundleOfSize(qsizetype size)
{
    QByteArray bundle;
    for (int script = 0; bundle.size() < size; ++script) {
        bundle += "SMS Provider " + QByteArray::number(script) + " Logon Script.txt\r\n[Provider]\r\n";
        for (int line = 0; line < 30 && bundle.size() < size; ++line)
            bundle += "Navigate https://sms.example/send?line=" + QByteArray::number(line) + "&x=abcdefgh\r\n";
    }
    bundle.truncate(size);
    return bundle;
}

void serveBundle(qsizetype size)
{
    QFile file(server().folder() + QStringLiteral("/providers.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bundleOfSize(size)) != size)
        qFatal("cannot write the bundle");
    qputenv(kUpdateServerVariable, server().base().toUtf8());
    qputenv(kUpdateCaFileVariable, QFile::encodeName(server().certificate()));
}

void Transfer(benchmark::State& state)
{
    serveBundle(state.range(0));
    const QUrl address(server().base() + QStringLiteral("/download/providers.txt"));
    const Settings settings;
    SilentMessages messages;
    for (auto _ : state) {
        DownloadContext context = updateDownloadContext(settings, updateCaCertificates());
        context.messages = &messages;
        TransferFigures figures;
        QString rate, amount;
        const QDateTime start = QDateTime::currentDateTime();
        context.progress = [&](qint64 received, qint64 length) {
            advanceTransferFigures(figures, received, length,
                                   elapsedWholeSeconds(start, QDateTime::currentDateTime()));
            rate = transferRateText(figures);
            amount = transferAmountText(figures, received, length);
        };
        const DownloadOutcome outcome = downloadToFile(address.toString(), QString(), context);
        if (outcome.end != DownloadEnd::NotStored || outcome.body.size() != state.range(0))
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Transfer)->Arg(4096)->Arg(20480)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void Dialog(benchmark::State& state)
{
    serveBundle(state.range(0));
    for (auto _ : state) {
        QTemporaryDir install;
        Settings settings;
        RunState run;
        SilentMessages messages;
        UpdateState update{UpdateMode::Providers, UpdateCaller::Interactive, false};
        frmHttpUploadDownload dialog(update, settings, systemClock(), run, install.path(), &messages);
        QSignalSpy ended(&dialog, &frmHttpUploadDownload::attemptEnded);
        dialog.show();
        if (!ended.wait(600000) || dialog.attemptEnd() != frmHttpUploadDownload::AttemptEnd::Completed)
            state.SkipWithError("the update did not complete");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Dialog)->Arg(4096)->Arg(20480)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QUILLMOTE_SOURCE_DIR"))
        qputenv("QUILLMOTE_SOURCE_DIR", QUILLMOTE_SOURCE_DIR);
    QApplication app(argc, argv);
    UpdateServer running;
    const QString error = running.start();
    if (!error.isEmpty()) {
        qWarning("update server: %s", qPrintable(error));
        return 1;
    }
    g_server = &running;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
