#pragma once

#include <string_view>

// Every error number the system raises, named once. The numbers are what users read in
// messages ("(error 3152)") and what callers compare: never renumber one.
enum class ErrorNumber : long {
    // The simulator raises its device results as error numbers (RecorderSimulator::Result).
    SimulatorPagesMissing = 4,
    InvalidArgument = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    // The simulator's "a file of the folder could not be written"; shares 9, and so its text,
    // with SubscriptOutOfRange.
    SimulatorFolderNotWritten = 9,
    DivisionByZero = 11,
    FileNotFound = 53,
    FileAlreadyExists = 58,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    FileAccess = 75,
    ObjectNotSet = 91,
    EntryPointNotFound = 453,
    GraphNumberTooLarge = 3001,
    NotOneCharacter = 3130,
    SamplesNotTwoBytes = 3151,
    MapFileOpen = 3152,
    StringNotFound = 3242,
    InvalidNumber = 3245,
    IntegerOverflow = 3246,
    LookupTableNotCreated = 3250,
    DataFolderNotFound = 3270,
    RecorderNotFound = 8193,
    PluginNotLoaded = 8200,
};

constexpr long errorNumberValue(ErrorNumber number) {
    return static_cast<long>(number);
}

// Short text of a number, for logs and tests; messages show the description raised with it.
constexpr std::string_view errorNumberText(ErrorNumber number) {
    switch (number) {
    case ErrorNumber::SimulatorPagesMissing:
        return "Settings pages missing";
    case ErrorNumber::InvalidArgument:
        return "Invalid procedure call or argument";
    case ErrorNumber::Overflow:
        return "Overflow";
    case ErrorNumber::SubscriptOutOfRange:
        return "Subscript out of range";
    case ErrorNumber::DivisionByZero:
        return "Division by zero";
    case ErrorNumber::FileNotFound:
        return "File not found";
    case ErrorNumber::FileAlreadyExists:
        return "File already exists";
    case ErrorNumber::DiskFull:
        return "Disk full";
    case ErrorNumber::InputPastEndOfFile:
        return "Input past end of file";
    case ErrorNumber::FileAccess:
        return "Path/File access error";
    case ErrorNumber::ObjectNotSet:
        return "Object variable not set";
    case ErrorNumber::EntryPointNotFound:
        return "Can't find DLL entry point";
    case ErrorNumber::GraphNumberTooLarge:
        return "Graph number too large for point files";
    case ErrorNumber::NotOneCharacter:
        return "Separator not one character";
    case ErrorNumber::SamplesNotTwoBytes:
        return "Samples not two bytes";
    case ErrorNumber::MapFileOpen:
        return "Error opening file";
    case ErrorNumber::StringNotFound:
        return "String not found";
    case ErrorNumber::InvalidNumber:
        return "Invalid number";
    case ErrorNumber::IntegerOverflow:
        return "Integer overflow";
    case ErrorNumber::LookupTableNotCreated:
        return "Cannot create lookup table";
    case ErrorNumber::DataFolderNotFound:
        return "Data directory not found";
    case ErrorNumber::RecorderNotFound:
        return "QuenloII not found";
    case ErrorNumber::PluginNotLoaded:
        return "Control plugin not loaded";
    }
    return "Unknown error";
}
