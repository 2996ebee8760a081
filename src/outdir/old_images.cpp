/*
 * The paths CollectFiles returns are cut down to the part below the folder, then counted by ending
 * and by whether a separator is left in them.
 */
#include "outdir/old_images.h"

#include "outdir/collect_files.h"

#include <algorithm>

OldImages FindOldImages(const std::string& outDir, const std::string& imageExt) {
    OldImages old{outDir, {}, {}, 0};
    CollectFiles(outDir, old.paths, imageExt);
    // CollectFiles adds a separator only when there is none, so "/out" and "/out/" both drop 5
    // bytes.
    const std::size_t prefixBytes = outDir.ends_with('/') ? outDir.size() : outDir.size() + 1;
    for (std::string& path : old.paths)
        path.erase(0, prefixBytes);

    // Endings can overlap: "a.x.jpg" has both ".jpg" and ".x.jpg".
    std::vector<bool> counted(old.paths.size(), false);
    for (const std::string& ending : ImageEndings(imageExt)) {
        int count = 0;
        for (std::size_t i = 0; i < old.paths.size(); ++i) {
            if (!counted[i] && old.paths[i].ends_with(ending)) {
                counted[i] = true;
                ++count;
            }
        }
        if (count > 0)
            old.byEnding.emplace_back(ending, count);
    }
    old.inSubfolders = static_cast<int>(
        std::count_if(old.paths.begin(), old.paths.end(),
                      [](const std::string& path) { return path.find('/') != std::string::npos; }));
    return old;
}
