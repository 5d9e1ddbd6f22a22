/*
 * Reads a whole regular file into memory, converts it with SampleCodec and writes the result over
 * the target by way of a temporary file that is renamed into place. compressFile checks its own
 * output by expanding the packed bytes and comparing them with the input before anything is
 * written. expandFile allows a slightly larger input, MaxRawSize plus a 1/1024 share of it. Every
 * failure comes back as a CmpError, including allocation failure, which is reported as TooLarge.
 */
#include "compression/CmpFile.h"

#include "compression/CmpFormat.h"
#include "compression/SampleCodec.h"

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

// Closes a descriptor on every way out.
class Fd {
public:
    // Takes ownership of fd; a negative value means there is nothing to close.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor skips it and the
    // caller can check close's own result.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Returns false on an open or stat failure, a file that is not regular, an oversized file or a
// short read. tooLarge is set only in the oversized case, so in every other case the caller's
// preset value stands.
bool readWhole(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& data,
               CmpError& tooLarge) {
    // Without blocking: a FIFO would wait for a writer; only a regular file is read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        tooLarge = CmpError::TooLarge;
        return false;
    }
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // read may return fewer bytes than asked, so the loop continues from got. EINTR retries the
    // read. A return of 0, as when the file shrank after fstat, ends in failure.
    while (got < data.size()) {
        const ssize_t r = ::read(fd.get(), data.data() + got, data.size() - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// Writes data beside target under a temporary name, flushes it and renames it over target.
bool writeReplacing(const std::string& target, const std::vector<std::uint8_t>& data) {
    // mkstemp replaces the XXXXXX in place. Keeping the temporary beside the target keeps the
    // later rename on one filesystem.
    std::string temp = target + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) {
        return false;
    }
    // mkstemp creates the file with mode 0600, so the mode is widened to 0644 here.
    bool ok = ::fchmod(fd.get(), 0644) == 0;
    std::size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t w = ::write(fd.get(), data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 counts as failure, so the loop cannot spin forever.
        ok = w > 0;
        done += ok ? static_cast<std::size_t>(w) : 0;
    }
    ok = ok && ::fsync(fd.get()) == 0;
    // Write errors can first show up at close, so its result is checked. release stops Fd from
    // closing the descriptor a second time.
    ok = ::close(fd.release()) == 0 && ok;
    // rename swaps the finished file in whole, so readers never see a half-written target.
    ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

} // namespace

CmpError compressFile(const std::string& source, const std::string& target) {
    try {
        std::vector<std::uint8_t> raw;
        // Preset to CannotRead; readWhole replaces it only with TooLarge.
        CmpError limit = CmpError::CannotRead;
        if (!readWhole(source, CmpFormat::MaxRawSize, raw, limit)) {
            return limit;
        }
        const std::vector<std::uint8_t> packed = SampleCodec::compress(raw.data(), raw.size());
        std::vector<std::uint8_t> check;
        // The round trip must reproduce raw exactly, so a codec fault is caught before it reaches
        // the target.
        if (SampleCodec::expand(packed.data(), packed.size(), check) != CmpError::None ||
            check != raw) {
            return CmpError::Corrupt;
        }
        return writeReplacing(target, packed) ? CmpError::None : CmpError::CannotWrite;
    } catch (const std::bad_alloc&) {
        return CmpError::TooLarge;
    }
}

CmpError expandFile(const std::string& source, const std::string& target) {
    try {
        std::vector<std::uint8_t> packed;
        CmpError limit = CmpError::CannotRead;
        // A compressed file is never larger than its raw data plus the chunk headers.
        if (!readWhole(source, CmpFormat::MaxRawSize + (CmpFormat::MaxRawSize >> 10), packed,
                       limit)) {
            return limit;
        }
        std::vector<std::uint8_t> raw;
        // Codec errors pass through unchanged.
        if (const CmpError e = SampleCodec::expand(packed.data(), packed.size(), raw);
            e != CmpError::None) {
            return e;
        }
        return writeReplacing(target, raw) ? CmpError::None : CmpError::CannotWrite;
    } catch (const std::bad_alloc&) {
        return CmpError::TooLarge;
    }
}

} // namespace CmpFile
