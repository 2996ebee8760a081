#pragma once

#include <QApplication>

// The program: one main window, and the process ends when it closes.
class CKivaroApp : public QApplication {
    Q_OBJECT
public:
    CKivaroApp(int& argc, char** argv);

    int InitInstance();
};
