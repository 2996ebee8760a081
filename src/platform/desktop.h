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
    // The chosen file's full path, or nothing when the picker was cancelled.
    std::function<std::optional<std::string>()> pickOpenFile;
    // The chosen folder, starting at `initial`, titled `title`.
    std::function<std::optional<std::string>(const std::string& initial, const std::string& title)>
        pickFolder;
    std::function<void(const std::string& folder)> openFolder;
};

// Message boxes captioned "Kivaro", Qt's file and folder pickers, and the
// desktop's file manager, all parented to `owner`.
Desktop QtDesktop(QWidget* owner);
