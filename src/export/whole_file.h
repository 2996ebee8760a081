#pragma once

#include "export/image_writer.h"

#include <span>
#include <string>

// Writes `bytes` to `path` so that the name never holds part of them: into a
// new file beside it, renamed over `path` once every byte is on the disk, not
// only in its cache, and the file closed; so not even a power cut leaves the
// name with less. On any failure the new file is removed and whatever `path` held
// stays. A link at `path` is replaced, never written through. With `replace`
// false, a file or link already at `path` is left as it is and the write
// fails; nothing can slip in between a check and the rename, except on a file
// system with neither a no-replace rename nor hard links (vfat through FUSE),
// where the gap is that one rename.
WriteResult WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes,
                           bool replace = true);

// Puts the names of the files written into `folder` on the disk, so that a
// power cut after this loses none of them. A file system that cannot sync a
// folder, or lets none open it to try, has nothing more to give; that is no
// failure.
WriteResult SyncFolder(const std::string& folder);

// Removes from `folder` the temporary files of writes that no live process
// holds: those a killed run left behind. Anything else stays, whatever its
// name looks like.
void RemoveAbandonedTemporaries(const std::string& folder);
