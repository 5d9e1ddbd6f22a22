#pragma once

#include "core/recordersim/SimulatorSetup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The simulated recorder behind libquenlo2.so. It lives in a folder:
//   pages.bin     the 33 settings pages of 64 bytes, page 0 first (2,112 bytes)
//   memory.bin    the ring memory: 1,048,576 little-endian 16-bit words, sample in bits 2..13
//   recorder.ini  [Shot]: the physical test the recorder records next (model parameters);
//                 [Simulator]: "FailDownloadAtPercent" (-1 = never), "TransferMilliseconds"
//                 (deliberate duration of a download), "Armed" ("T" after a page-6 write: the
//                 next connection finds a new test recorded with the new settings)
// Nothing is cached: every call reads the files, so a folder may be changed between calls.
// The pages are read and written through the file system in force (fileSystem()).
namespace RecorderSimulator {

constexpr const char* PagesFile = "pages.bin";
constexpr const char* MemoryFile = "memory.bin";
constexpr const char* DescriptionFile = "recorder.ini";
// $QUENLO2_SIMULATOR value meaning "no recorder connected".
constexpr const char* NoRecorder = "none";
constexpr long RingWords = 1048576;

// Results of the device operations (0 = success).
enum Result : long {
    Ok = 0,
    BadPage = 3,         // page number outside 0..32
    PageMissing = 4,     // pages.bin lacks the page (missing or truncated)
    WriteRefused = 5,    // page-6 check byte wrong
    PageReadOnly = 6,    // only page 6 may be written
    MemoryMissing = 7,   // memory.bin missing or truncated
    TransferFailed = 8,  // the download broke off (FailDownloadAtPercent)
    FolderNotWritten = 9 // a file of the folder could not be written
};

// The folder named by $QUENLO2_SIMULATOR, else $XDG_DATA_HOME/quenlo2-simulator, else
// ~/.local/share/quenlo2-simulator. May be NoRecorder.
std::string folder();

// Writes a complete folder (created with its parents when missing) holding one test of the
// shot recorded with the setup. Throws NumberedError (source "Recorder Simulator") when the
// parameters cannot be recorded or the folder cannot be written.
void makeFolder(const std::string& folder, const Setup& setup);
// Records a new test in an existing folder: the shot of recorder.ini with the sample speed,
// pre-trigger share and edge of page 6, the next measurement number and a new trigger position.
// Throws as makeFolder, and when the folder's pages cannot be read.
void recordNextTest(const std::string& folder);
// Makes the next downloads break off after reporting percent (-1 = never); throws when the
// folder cannot be written.
void setFailDownloadAtPercent(const std::string& folder, int percent);

// Raw access for tests and tools: pages.bin and memory.bin as they are.
bool readPages(const std::string& folder, Pages& pages);
void writePages(const std::string& folder, const Pages& pages);
void writeMemory(const std::string& folder, const std::vector<std::uint16_t>& ring);

// The device operations behind the library's functions.
// Prepares the folder for a connection: creates it with the default test when it holds no
// pages, and records the armed test. False when there is no usable recorder.
bool connect(const std::string& folder);
long readPage(const std::string& folder, long page, std::uint8_t* buffer64);
long writePage(const std::string& folder, long page, const std::uint8_t* buffer64);
// Fills ring (RingWords words) in steps, calling progress with rising percentages 0..100.
long readMemory(const std::string& folder, std::int16_t* ring,
                const std::function<void(int)>& progress);

} // namespace RecorderSimulator
