/*
 * The main window: a caption readable without an instance, and a close that saves first.
 */
#pragma once

#include <QMainWindow>

// The program's main window.
class frmList : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmList(QWidget* parent = nullptr);

    static QString normalCaption();

protected:
    void closeEvent(QCloseEvent* event) override;
};
