#include "ui/frm_test.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

frmTest::frmTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(QStringLiteral("Test Retrieval of Text"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_address = new QLabel;
    m_address->setObjectName(QStringLiteral("lblPageAddress"));
    // A long address (a query string has no blank to break at) must not widen the window past the screen:
    // the label takes the window's width and shows the address shortened, whole in its tool tip.
    m_address->setTextFormat(Qt::PlainText);
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_time = new QLabel;
    m_time->setObjectName(QStringLiteral("lblTimeTaken"));
    m_time->setTextFormat(Qt::PlainText);
    m_result = new QPlainTextEdit;
    m_result->setObjectName(QStringLiteral("txtResult"));
    m_result->setReadOnly(true);
    m_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_address);
    layout->addWidget(m_time);
    layout->addWidget(m_result, 1);
    layout->addLayout(buttons);
    resize(420, 280);

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void frmTest::setResult(const QString& pageAddress, qint64 seconds, const QString& text)
{
    m_addressLine = QStringLiteral("Page Address: ") + pageAddress;
    m_address->setToolTip(m_addressLine);
    showAddressLine();
    m_time->setText(QStringLiteral("Time Taken: ") + QString::number(seconds) + QStringLiteral(" Seconds"));
    // The page files end lines with CR LF; the box shows each as one line break.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_result->setPlainText(shown);
}

void frmTest::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    showAddressLine();
}

void frmTest::showAddressLine()
{
    m_address->setText(m_address->fontMetrics().elidedText(m_addressLine, Qt::ElideMiddle, m_address->width()));
}
