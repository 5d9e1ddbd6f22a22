#pragma once

#include <memory>
#include <string>
#include <vector>

class DataSet;
class SetReading;
class UserInteraction;

// A data set opened for a command that works without a person at the screen: the messages of
// the opening are collected (questions are answered No), and every data set is closed when the
// object goes. The set is read as SetReading reads it, under its shared lock until the object
// goes and, when compressed, from memory, so that nothing is written. Throws
// std::runtime_error with the reason when the set cannot be opened or its raw data cannot be
// read (a missing raw file is named as such).
class SetOpening {
public:
    explicit SetOpening(const std::string& setPath);
    ~SetOpening();
    SetOpening(const SetOpening&) = delete;
    SetOpening& operator=(const SetOpening&) = delete;

    DataSet& ds() const { return *ds_; }
    // The opening's messages, one line each (its own success report left out).
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::unique_ptr<SetReading> reading_;
    std::vector<std::string> messages_;
    std::unique_ptr<UserInteraction> ui_;
    DataSet* ds_ = nullptr;
};
