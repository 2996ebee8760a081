#pragma once

#include "export/image_writer.h"

#include <span>
#include <string>

// Writes `bytes` to `path` so that the name never holds part of them: into a
// new file beside it, renamed over `path` once every byte is down and the file
// closed. On any failure the new file is removed and whatever `path` held
// stays. A link at `path` is replaced, never written through. With `replace`
// false, a file or link already at `path` is left as it is and the write
// fails; nothing can slip in between a check and the rename, except on a file
// system with neither a no-replace rename nor hard links (vfat through FUSE),
// where the gap is that one rename.
WriteResult WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes,
                           bool replace = true);

// Removes from `folder` the temporary files of writes that no live process
// holds: those a killed run left behind. Anything else stays, whatever its
// name looks like.
void RemoveAbandonedTemporaries(const std::string& folder);
