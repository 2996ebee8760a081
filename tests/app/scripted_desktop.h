/*
 * Each callback in the Desktop built here logs its call in a list, then returns the matching
 * answer field as it stands at that moment, so a test can change answers between calls.
 */
#pragma once

#include "platform/desktop.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Desktop services that answer from a script and remember what they were asked.
struct ScriptedDesktop {
    std::vector<std::pair<std::string, PromptButtons>> questions;
    PromptAnswer answer = PromptAnswer::Ok;
    // Left empty, the picker returns no path.
    std::optional<std::string> pickedFile;
    std::vector<std::string> filePickerStarts;
    std::optional<std::string> pickedFolder;
    std::vector<std::string> folderPickerStarts;
    std::vector<std::string> openedFolders;
    bool folderOpens = true; // false: no file manager

    // The callbacks capture this, so the object must outlive the returned Desktop and stay in
    // place; a copy would not receive the calls.
    Desktop Services() {
        Desktop desktop;
        desktop.prompt = [this](const std::string& text, PromptButtons buttons) {
            questions.emplace_back(text, buttons);
            return answer;
        };
        desktop.pickOpenFile = [this](const std::string& initial) {
            filePickerStarts.push_back(initial);
            return pickedFile;
        };
        // The second argument is dropped, so only the starting folder can be checked.
        desktop.pickFolder = [this](const std::string& initial, const std::string&) {
            folderPickerStarts.push_back(initial);
            return pickedFolder;
        };
        desktop.openFolder = [this](const std::string& folder) {
            openedFolders.push_back(folder);
            return folderOpens;
        };
        return desktop;
    }
};
