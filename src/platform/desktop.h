#pragma once

#include "platform/prompt.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The desktop services the main window calls. Each is a plain function so
// that tests can script the answers a user would give.
struct Desktop {
    Prompt prompt;
    // The chosen file's full path, starting in `initial`, or nothing when the
    // picker was cancelled.
    std::function<std::optional<std::string>(const std::string& initial)> pickOpenFile;
    // The chosen folder, starting at `initial`, titled `title`.
    std::function<std::optional<std::string>(const std::string& initial, const std::string& title)>
        pickFolder;
    // False when nothing on the desktop can open it, as without a file manager.
    std::function<bool(const std::string& folder)> openFolder;
};

// Where the movie picker opens: the current movie's folder while it exists,
// else the folder it was last left in while that exists, else the home folder.
std::string MoviePickerStart(const std::string& moviePath, const std::string& lastFolder);

// The movie picker's filter in QFileDialog's form: the movies Kivaro reads, in
// lower and upper case (cameras write "C0001.MP4"), then every file.
std::string MoviePickerFilter();

// Message boxes captioned "Kivaro", Qt's file and folder pickers, and the
// desktop's file manager, all parented to `owner`.
Desktop QtDesktop(QWidget* owner);
