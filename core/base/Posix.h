#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include <sys/types.h>

// The POSIX calls every file job needs, each retried when a signal interrupts it.
namespace Posix {

// Calls call() again for as long as it fails (-1) with EINTR; answers its last result.
template <typename Call> auto retryOnInterrupt(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR)) {
            return result;
        }
    }
}

// Writes all size bytes; 0, or the errno of the failed write (ENOSPC for one that wrote
// nothing).
int writeFull(int fd, const void* data, std::size_t size);
// The same at offset, for a file written in place.
int pwriteFull(int fd, const void* data, std::size_t size, off_t offset);

// Reads until size bytes, the end of the file or an error; answers the count read. error, when
// given, is 0 unless a read failed.
std::size_t readFull(int fd, void* data, std::size_t size, int* error = nullptr);
// The same from offset.
std::size_t preadFull(int fd, void* data, std::size_t size, off_t offset, int* error = nullptr);
// Appends everything from the file position to the end of the file to out; 0 or errno.
int readToEnd(int fd, std::string& out);

// Flushes the file or folder at path to disk (flags: O_RDONLY, with O_DIRECTORY for a folder);
// 0 or errno, which errno then holds too.
int syncPath(const std::string& path, int flags);

} // namespace Posix
