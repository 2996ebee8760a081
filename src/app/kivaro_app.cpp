#include "app/kivaro_app.h"

#include "app/kivaro_dlg.h"

CKivaroApp::CKivaroApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kivaro"));
    setApplicationVersion(QStringLiteral(KIVARO_VERSION));
}

int CKivaroApp::InitInstance() {
    CKivaroDlg dlg;
    dlg.exec();
    return 0;
}
