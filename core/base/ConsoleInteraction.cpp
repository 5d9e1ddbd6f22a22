/*
 * Answers user-interaction calls on the console: messages print as "title: text" on standard
 * error, and both questions print their text and answer no.
 */
#include "core/base/ConsoleInteraction.h"

#include <iostream>

void ConsoleInteraction::showMessage(const std::string& title, const std::string& text) {
    std::cerr << title << ": " << text << '\n';
}

bool ConsoleInteraction::askYesNo(const std::string& title, const std::string& text) {
    showMessage(title, text);
    return false;
}

bool ConsoleInteraction::askOkCancel(const std::string& title, const std::string& text) {
    showMessage(title, text);
    return false;
}

void ConsoleInteraction::setClipboardText(const std::string& text) {
    // No newline is added, so the text appears exactly as given.
    std::cout << text;
}
