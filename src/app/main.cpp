#include "app/kivaro_app.h"

int main(int argc, char** argv) {
    CKivaroApp app(argc, argv);
    return app.InitInstance();
}
