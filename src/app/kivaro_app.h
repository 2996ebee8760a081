#pragma once

#include <QApplication>
#include <QTranslator>

// The program: one main window, and the process ends when it closes. Every
// window carries the program's icon, and Qt's own texts are Japanese.
class CKivaroApp : public QApplication {
    Q_OBJECT
public:
    CKivaroApp(int& argc, char** argv);

    // Shows the main window, loading the movie named on the command line as
    // a drop would, and returns once the window has closed.
    int InitInstance();

private:
    QTranslator m_qtTexts;
};
