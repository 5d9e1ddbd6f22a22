/*
 * Whole files are loaded into memory by readWhole, which refuses non-regular files and anything
 * over a size limit, then run through SampleCodec and written with writeFileAtomically.
 * compressFile expands its own output again before writing, and expandFile is expandToMemory
 * followed by a write. fileError turns errno from opens and writes into a CmpError, and
 * std::bad_alloc is reported as TooLarge.
 */
#include "core/codec/CmpFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/FileDescriptor.h"
#include "core/base/Posix.h"
#include "core/codec/CmpFormat.h"
#include "core/codec/SampleCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

namespace CmpFile {

namespace {

// The cause of a failed open, write or rename of a file.
CmpError fileError(int err, CmpError otherwise) {
    switch (err) {
    case EROFS:
    case EACCES:
    case EPERM:
        // Permission errors mean ReadOnly only for writes; a read keeps CannotRead.
        return otherwise == CmpError::CannotWrite ? CmpError::ReadOnly : otherwise;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return CmpError::DiskFull;
    case ENAMETOOLONG:
        return CmpError::PathTooLong;
    default:
        return otherwise;
    }
}

// The whole of a regular file of at most limit bytes. O_NONBLOCK: a FIFO in the file's place
// must not hang the open.
CmpError readWhole(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& data) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return fileError(errno, CmpError::CannotRead);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return CmpError::CannotRead;
    }
    if (!S_ISREG(st.st_mode)) {
        return CmpError::NotAFile;
    }
    // The size is checked before resize, so an oversized file allocates nothing.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        return CmpError::TooLarge;
    }
    data.resize(static_cast<std::size_t>(st.st_size));
    // A short read, as when the file shrinks after fstat, counts as CannotRead.
    return Posix::readFull(fd.get(), data.data(), data.size()) == data.size()
               ? CmpError::None
               : CmpError::CannotRead;
}

// Writes data beside target under a temporary name, flushes it and renames it over target.
CmpError writeReplacing(const std::string& target, const std::vector<std::uint8_t>& data) {
    AtomicFileOptions options;
    options.mode = 0644;
    // The result is an errno-style code, with 0 meaning success.
    const int err = writeFileAtomically(target, data.data(), data.size(), options);
    return err == 0 ? CmpError::None : fileError(err, CmpError::CannotWrite);
}

} // namespace

CmpError compressFile(const std::string& source, const std::string& target) {
    try {
        std::vector<std::uint8_t> raw;
        if (const CmpError e = readWhole(source, CmpFormat::MaxRawSize, raw); e != CmpError::None) {
            return e;
        }
        const std::vector<std::uint8_t> packed = SampleCodec::compress(raw.data(), raw.size());
        std::vector<std::uint8_t> check;
        if (SampleCodec::expand(packed.data(), packed.size(), check) != CmpError::None ||
            check != raw) {
            // The codec could not reproduce the source, so nothing is written.
            return CmpError::Corrupt;
        }
        return writeReplacing(target, packed);
    } catch (const std::bad_alloc&) {
        return CmpError::TooLarge;
    }
}

CmpError expandToMemory(const std::string& source, std::vector<std::uint8_t>& raw) {
    raw.clear();
    try {
        std::vector<std::uint8_t> packed;
        // A compressed file is never larger than its raw data plus the chunk headers.
        if (const CmpError e =
                readWhole(source, CmpFormat::MaxRawSize + (CmpFormat::MaxRawSize >> 10), packed);
            e != CmpError::None) {
            // The limit is 268,435,456 + 262,144 bytes; a larger file is refused here before any
            // byte is read.
            return e;
        }
        return SampleCodec::expand(packed.data(), packed.size(), raw);
    } catch (const std::bad_alloc&) {
        // The failed allocation may have happened inside expand with raw partly filled, so it is
        // cleared again to keep it empty on failure.
        raw.clear();
        return CmpError::TooLarge;
    }
}

CmpError expandFile(const std::string& source, const std::string& target) {
    try {
        std::vector<std::uint8_t> raw;
        if (const CmpError e = expandToMemory(source, raw); e != CmpError::None) {
            return e;
        }
        // The target is only written once expansion and its checks have succeeded.
        return writeReplacing(target, raw);
    } catch (const std::bad_alloc&) {
        return CmpError::TooLarge;
    }
}

} // namespace CmpFile
