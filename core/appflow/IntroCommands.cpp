/*
 * Maps a key press or a button key of the intro box to an IntroCommand.
 */
#include "core/appflow/IntroCommands.h"

namespace IntroCommands {

IntroCommand commandForKey(int key) {
    // Upper and lower case letters give the same command; any other key gives None.
    switch (key) {
    case 'A':
    case 'a':
        return IntroCommand::Analyze;
    case 'R':
    case 'r':
        return IntroCommand::Retrieve;
    case 'P':
    case 'p':
        return IntroCommand::Program;
    case 'X':
    case 'x':
        return IntroCommand::Exit;
    default:
        return IntroCommand::None;
    }
}

IntroCommand commandForButton(const std::string& buttonKey) {
    if (buttonKey == "Analyze") {
        return IntroCommand::Analyze;
    }
    if (buttonKey == "Retrieve") {
        return IntroCommand::Retrieve;
    }
    if (buttonKey == "Program") {
        return IntroCommand::Program;
    }
    // Any button key other than the three named ones gives Exit.
    return IntroCommand::Exit;
}

} // namespace IntroCommands
