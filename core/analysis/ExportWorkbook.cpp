/*
 * Writes the spreadsheet export through the xlsxwriter library, which is loaded at run time, then
 * reopens the finished file and verifies it with zlib. write lays out one worksheet in
 * constant-memory mode, so every cell of a row, across all side-by-side blocks, is written before
 * the next row. It then closes the workbook and calls checkComplete with the row it expects to
 * come last. checkComplete finds the worksheet entry through the zip central directory, inflates
 * it while keeping only its tail, and compares size, CRC and the final row tag. The library's
 * function table is built once per process and shared by every call.
 */
#include "core/analysis/ExportWorkbook.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace ExportWorkbook {

namespace {

// Same count as DataExport::RowsPerBlock.
constexpr std::size_t kRowsPerBlock = 65000;
// This is a 1-based row number. The library counts rows from 0, so data row r is written at
// kFirstDataRow - 1 + r.
constexpr std::size_t kFirstDataRow = 7;
// The zip entry that checkComplete looks for; the workbook holds one worksheet.
constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";

NumberedError incomplete(const std::string& path, const std::string& why) {
    return NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                         "Workbook not complete: " + path + " (" + why + ")");
}

// The writer library is loaded with the first workbook, not at start-up: with the zip and
// crypto libraries it brings it would add several milliseconds to every start of the program
// and of each qn2 command.
struct XlsxWriter {
    decltype(&workbook_new_opt) newWorkbook = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&workbook_close) closeWorkbook = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
};

// Resolves one symbol into its typed pointer. A missing symbol throws, so a library that lacks a
// function fails before any workbook is started.
template <typename F> void bind(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(lib, name));
    if (!f) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                            std::string(QN2_XLSXWRITER_LIBRARY) + " lacks " + name);
    }
}

const XlsxWriter& xlsx() {
    // If the lambda throws, the static stays uninitialised, so the next call tries to load the
    // library again.
    static const XlsxWriter writer = [] {
        // Kept loaded: the process may write more workbooks.
        void* lib = ::dlopen(QN2_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                                "Workbook writer cannot be loaded: " +
                                    std::string(why ? why : QN2_XLSXWRITER_LIBRARY));
        }
        XlsxWriter w;
        bind(lib, "workbook_new_opt", w.newWorkbook);
        bind(lib, "workbook_add_worksheet", w.addWorksheet);
        bind(lib, "worksheet_write_string", w.writeString);
        bind(lib, "worksheet_write_number", w.writeNumber);
        bind(lib, "workbook_close", w.closeWorkbook);
        bind(lib, "lxw_strerror", w.errorText);
        return w;
    }();
    return writer;
}

// Turns a library error code into a NumberedError with the library's own text, naming the step
// that failed.
void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                            std::string(what) + ": " + xlsx().errorText(err));
    }
}

// Closes the descriptor on every exit from checkComplete, including each throw.
struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Loops over short reads. End of file (0) or an error gives false, so a file shorter than its
// directory claims fails.
bool readAt(int fd, std::uint64_t offset, void* buf, std::size_t size) {
    auto* p = static_cast<char*>(buf);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) {
            return false;
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads a little-endian number, as zip stores its fields: bytes 34 12 give 0x1234.
std::uint32_t le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

} // namespace

void write(const std::string& path, const std::string& info, const std::string& timeHeader,
           const std::string& valueHeader, const std::vector<double>& times,
           const std::vector<double>& values) {
    std::string folder, name;
    Paths::splitFolderAndName(path, folder, name);
    // A workbook path with no folder part keeps its scratch files in the working folder.
    std::string tmpdir = folder.empty() ? std::string(".") : folder;
    lxw_workbook_options options{};
    // One row in memory at a time, so the blocks side by side are written together row by row.
    options.constant_memory = LXW_TRUE;
    // Scratch files on the export's own disk, so that a full disk shows there.
    options.tmpdir = tmpdir.data();
    const XlsxWriter& lib = xlsx();
    lxw_workbook* book = lib.newWorkbook(path.c_str(), &options);
    if (!book) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                            "Workbook cannot be created: " + path);
    }
    // From here on, every failure closes the workbook before rethrowing. The file at path may
    // remain.
    try {
        lxw_worksheet* sheet = lib.addWorksheet(book, nullptr);
        if (!sheet) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                                "No worksheet");
        }
        const std::size_t rows = std::min(times.size(), values.size());
        // Ceiling division: 130,001 rows make 3 blocks. No rows still give one block, so the
        // headers are written.
        const std::size_t blocks = rows == 0 ? 1 : (rows + kRowsPerBlock - 1) / kRowsPerBlock;
        // Each block takes two columns after column A, so 2 * blocks + 1 columns must fit.
        if (2 * blocks + 1 > LXW_COL_MAX) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportWorkbook,
                                "Too many rows for one worksheet");
        }
        // Block j starts at 0-based column 1 + 2j: column B for block 0, D for block 1.
        auto column = [](std::size_t block) { return static_cast<lxw_col_t>(1 + 2 * block); };
        // Rows 5 and 6 (0-based 4 and 5) are finished for every block before any data row, because
        // constant-memory mode needs rows in order.
        for (std::size_t j = 0; j < blocks; ++j) {
            check(lib.writeString(sheet, 4, column(j), info.c_str(), nullptr), "Information text");
        }
        for (std::size_t j = 0; j < blocks; ++j) {
            check(lib.writeString(sheet, 5, column(j), timeHeader.c_str(), nullptr), "Time header");
            check(lib.writeString(sheet, 5, column(j) + 1, valueHeader.c_str(), nullptr),
                  "Value header");
        }
        // Rows run only to the first block's height; later, shorter blocks stop when k passes the
        // data.
        const std::size_t filled = std::min(rows, kRowsPerBlock);
        for (std::size_t r = 0; r < filled; ++r) {
            const auto row = static_cast<lxw_row_t>(kFirstDataRow - 1 + r);
            for (std::size_t j = 0; j < blocks; ++j) {
                // Row r of block j holds export row j * 65000 + r; for example, export row 130,000
                // is block 2, r 0.
                const std::size_t k = j * kRowsPerBlock + r;
                if (k >= rows) {
                    break;
                }
                // A non-finite time or value leaves its cell empty.
                if (std::isfinite(times[k])) {
                    check(lib.writeNumber(sheet, row, column(j), times[k], nullptr), "Time");
                }
                if (std::isfinite(values[k])) {
                    check(lib.writeNumber(sheet, row, column(j) + 1, values[k], nullptr), "Value");
                }
            }
            // Every 16,384 rows the user interface gets to process its events during a long
            // export.
            if ((r & 0x3FFF) == 0x3FFF) {
                userInteraction().processEvents();
            }
        }
    } catch (const std::exception&) {
        lib.closeWorkbook(book); // frees it
        throw;
    }
    // A failed close is reported first. A close that reports success is still verified by
    // checkComplete below.
    check(lib.closeWorkbook(book), "Workbook not saved");
    // For example, 100 rows end at row 106, and 200,000 rows end at row 65,006, the first block's
    // last row.
    const std::size_t rows = std::min(times.size(), values.size());
    // The last row written: row 6 (the headers) when there are no rows.
    checkComplete(path, static_cast<long>(kFirstDataRow - 1 + std::min(rows, kRowsPerBlock)));
}

void checkComplete(const std::string& path, long lastRow) {
    // O_CLOEXEC keeps the descriptor from being inherited by child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw incomplete(path, "cannot be read");
    }
    Closer closer{fd};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // 22 bytes is the smallest zip end-of-central-directory record, so a shorter file cannot be a
    // finished workbook.
    if (size < 22) {
        throw incomplete(path, "too short");
    }
    // End of central directory: in the last 22 bytes plus the longest comment.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<off_t>(size, 22 + 65535));
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(fd, static_cast<std::uint64_t>(size) - tailSize, tail.data(), tailSize)) {
        throw incomplete(path, "cannot be read");
    }
    std::size_t eocd = std::string::npos;
    // Searches backwards from the last place a 22-byte record fits, so the match nearest the end
    // wins. The signature is the zip end-of-central-directory marker.
    for (std::size_t i = tailSize - 22 + 1; i-- > 0;) {
        if (le(&tail[i], 4) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string::npos) {
        throw incomplete(path, "no zip directory");
    }
    // Fields of that record: total entry count, directory size, and the directory's offset from
    // the start of the file.
    const std::uint32_t entries = le(&tail[eocd + 10], 2);
    const std::uint32_t dirSize = le(&tail[eocd + 12], 4);
    const std::uint32_t dirOffset = le(&tail[eocd + 16], 4);
    std::vector<unsigned char> dir(dirSize);
    if (!readAt(fd, dirOffset, dir.data(), dirSize)) {
        throw incomplete(path, "cannot read the zip directory");
    }
    std::uint32_t method = 0, packed = 0, unpacked = 0, crc = 0, local = 0;
    bool found = false;
    // Walks central-directory headers: 46 fixed bytes plus name, extra and comment. A wrong
    // signature or a name running past the directory ends the walk.
    for (std::size_t p = 0, e = 0; e < entries && p + 46 <= dir.size(); ++e) {
        const std::uint32_t nameLen = le(&dir[p + 28], 2);
        if (le(&dir[p], 4) != 0x02014b50 || p + 46 + nameLen > dir.size()) {
            break;
        }
        const std::string entryName(reinterpret_cast<const char*>(&dir[p + 46]), nameLen);
        if (entryName == kSheetPart) {
            // The worksheet entry's method, CRC-32, compressed and uncompressed sizes, and local
            // header offset.
            method = le(&dir[p + 10], 2);
            crc = le(&dir[p + 16], 4);
            packed = le(&dir[p + 20], 4);
            unpacked = le(&dir[p + 24], 4);
            local = le(&dir[p + 42], 4);
            found = true;
            break;
        }
        p += 46 + nameLen + le(&dir[p + 30], 2) + le(&dir[p + 32], 2);
    }
    // Method 8 is deflate, the only method inflated below.
    if (!found || method != 8) {
        throw incomplete(path, "no worksheet");
    }
    unsigned char header[30];
    if (!readAt(fd, local, header, sizeof header) || le(header, 4) != 0x04034b50) {
        throw incomplete(path, "bad worksheet entry");
    }
    // Data starts after the 30-byte local header and its own name and extra fields, whose lengths
    // can differ from the central directory's.
    std::uint64_t in = local + 30 + le(&header[26], 2) + le(&header[28], 2);
    const std::uint64_t inEnd = in + packed;

    z_stream z{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        throw incomplete(path, "inflate");
    }
    // inflateEnd runs on every exit once initialisation has succeeded.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    std::vector<unsigned char> input(1 << 20), output(1 << 18);
    std::string last; // the sheet's last bytes
    // last holds at least the final 64 KiB of output and is trimmed only when it passes 128 KiB,
    // so the sheet's end is always searchable without keeping the whole sheet.
    constexpr std::size_t kKeep = 1 << 16;
    uLong sum = crc32(0, nullptr, 0);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), inEnd - in));
            // Running out of packed bytes before the stream ends means the entry was cut short.
            if (n == 0 || !readAt(fd, in, input.data(), n)) {
                throw incomplete(path, "worksheet cut short");
            }
            in += n;
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            throw incomplete(path, "worksheet damaged");
        }
        const std::size_t produced = output.size() - z.avail_out;
        sum = crc32(sum, output.data(), static_cast<uInt>(produced));
        last.append(reinterpret_cast<const char*>(output.data()), produced);
        if (last.size() > 2 * kKeep) {
            last.erase(0, last.size() - kKeep);
        }
    }
    // Both the inflated length and the CRC-32 must match the directory, so a stream that ends
    // early but cleanly is still caught.
    if (z.total_out != unpacked || sum != crc) {
        throw incomplete(path, "worksheet size or checksum wrong");
    }
    // The last "<row r=\"" in the tail must carry lastRow followed by its closing quote, so row
    // 106 does not match a row 1060. The closing tag must also be present.
    const auto lastRowAt = last.rfind("<row r=\"");
    const auto closing = last.rfind("</worksheet>");
    if (lastRowAt == std::string::npos || closing == std::string::npos ||
        last.compare(lastRowAt, 8 + std::to_string(lastRow).size() + 1,
                     "<row r=\"" + std::to_string(lastRow) + "\"") != 0) {
        throw incomplete(path, "last row missing");
    }
}

} // namespace ExportWorkbook
