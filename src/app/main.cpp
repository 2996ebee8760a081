/*
 * Calls QuietMovieLibraries before constructing the application, then exits with InitInstance's
 * result.
 */
#include "app/kivaro_app.h"
#include "movie/library_log.h"

int main(int argc, char** argv) {
    QuietMovieLibraries();
    CKivaroApp app(argc, argv);
    return app.InitInstance();
}
