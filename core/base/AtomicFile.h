#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

// How an atomic write makes and finishes its temporary file.
struct AtomicFileOptions {
    // Permission bits of the file; unset: those of any new file (0666 less the umask).
    std::optional<mode_t> mode;
    // The file, then its folder, flushed to disk around the rename, so that after a crash the
    // name holds the old bytes or the new ones and never an empty file. Off only where a write
    // must stay cheap and the rename's all-or-nothing is enough.
    bool durable = true;
    // Ends the temporary name (".part"), so that a listing tells it from a finished file.
    std::string temporarySuffix;
    // The unique middle of the temporary name, in place of random letters, for writers whose
    // leftovers are recognised by it; asked again while a file of that name exists.
    std::function<std::string()> uniquePart;
    // For writeFileAtomically: where no temporary can be made (a folder that cannot be
    // written), a target that is a regular file that may be written is rewritten where it
    // stands: not atomic, but the only way such a file can change.
    bool inPlaceWithoutTemporary = false;
};

// A file written whole under a temporary name beside its target (".NAME.<unique><suffix>", in
// the same folder so that the rename cannot cross file systems) and renamed over the target only
// when every byte is written, so that a failure or a crash never leaves a partial file under the
// name. Every failing step removes the temporary and answers its errno; the target is then as it
// was. The destructor abandons a file that was not committed.
class AtomicFile {
public:
    explicit AtomicFile(std::string target, AtomicFileOptions options = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; 0 or errno (EISDIR for a target that names no file).
    int open();
    // Appends size bytes; 0 or errno (ENOSPC for a write that wrote nothing).
    int write(const void* data, std::size_t size);
    int write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    // Closes this object's handle and keeps the temporary file, for a writer that opens it by
    // temporaryPath() and fills it itself.
    void releaseForWriter();
    // Flushes (when durable) and closes the temporary file; 0 or errno. commit() does it when
    // not done before; a caller that reports write and rename failures apart calls it first.
    int finish();
    // Renames the temporary over the target, then flushes the folder; 0 or errno. A folder that
    // cannot be flushed is no failure: the rename has happened.
    int commit();
    // Removes the temporary file; the target stays as it was.
    void abandon();

    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temporary_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fail(int error);

    std::string target_;
    AtomicFileOptions options_;
    std::string temporary_;
    int fd_ = -1;
    bool finished_ = false;
};

// Writes size bytes as the whole content of target through an AtomicFile; 0 or errno.
int writeFileAtomically(const std::string& target, const void* data, std::size_t size,
                        const AtomicFileOptions& options = {});
inline int writeFileAtomically(const std::string& target, const std::string& bytes,
                               const AtomicFileOptions& options = {}) {
    return writeFileAtomically(target, bytes.data(), bytes.size(), options);
}
