#pragma once

#include <string>

// What the intro box's keys and toolbar buttons choose.
enum class IntroCommand { None, Analyze, Retrieve, Program, Exit };

namespace IntroCommands {

// A, R, P and X in either case; any other key chooses nothing.
IntroCommand commandForKey(int key);
// "Analyze", "Retrieve", "Program"; any other button key exits.
IntroCommand commandForButton(const std::string& buttonKey);

} // namespace IntroCommands
