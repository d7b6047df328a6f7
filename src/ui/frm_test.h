#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Shows the outcome of the Retrieval Settings dialog's test: the page's address, the time the test took and
// the text that would be sent.
class frmTest final : public QDialog
{
    Q_OBJECT

public:
    explicit frmTest(QWidget* parent = nullptr);

    // Fills the window: "Page Address: " + address, "Time Taken: N Seconds" and the result text.
    void setResult(const QString& pageAddress, qint64 seconds, const QString& text);

    // The whole address line; the label shows it shortened in the middle when it is wider than the window.
    QString pageAddressLine() const { return m_addressLine; }
    QLabel* lblPageAddress() const { return m_address; }
    QLabel* lblTimeTaken() const { return m_time; }
    QPlainTextEdit* txtResult() const { return m_result; }
    QPushButton* cmdClose() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showAddressLine();

    QString m_addressLine;
    QLabel* m_address = nullptr;
    QLabel* m_time = nullptr;
    QPlainTextEdit* m_result = nullptr;
    QPushButton* m_close = nullptr;
};
