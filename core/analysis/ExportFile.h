#pragma once

#include "core/base/AtomicFile.h"

#include <cstddef>
#include <string>

// An export file written under a temporary name in its own folder and given its real name only
// after every byte has been written and the file closed without error, so that a full disk or
// any other failure never leaves a half-written file under the real name. An existing file of
// the real name is replaced in one step. The temporary file is removed when the export fails or
// the object is destroyed without commit(). Temporary files left by killed exports are removed
// by the next export into their folder.
class ExportFile {
public:
    // Creates the temporary file beside path. Throws NumberedError when it cannot be created.
    explicit ExportFile(const std::string& path);

    const std::string& path() const { return file_.target(); }
    const std::string& temporaryName() const { return temporary_; }

    // Throws NumberedError (61 when the disk is full) unless every byte is written.
    void write(const char* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // For writers that open the file by its name: closes this object's handle, leaving the
    // empty temporary file for them to overwrite.
    void releaseForWriter();
    // Closes the file and gives it its real name. Throws NumberedError on failure, after
    // removing the temporary file; a real name that exists and is not a regular file (a
    // device, FIFO or folder) is never replaced.
    void commit();

    // Removes the temporary files (".NAME.<pid>.<hex>.<n>.part") of processes that no longer
    // run from the folder ("" is the working folder; otherwise it ends in "/").
    static void removeStaleParts(const std::string& folder);

private:
    AtomicFile file_;
    // Kept after commit(), cleared when the file is given up.
    std::string temporary_;
};
