/*
 * Keeps the one Services set the process runs with in a function-local static, starting as the
 * system's own, and lets installServices and ScopedServices replace it. Every set installed passes
 * through completed, so userInteraction and now are filled in before anything reads them.
 */
#include "core/base/Services.h"

#include "core/base/ConsoleInteraction.h"

#include <utility>

namespace {

UserInteraction& console() {
    static ConsoleInteraction interaction;
    return interaction;
}

Services completed(Services s) {
    if (s.userInteraction == nullptr) {
        s.userInteraction = &console();
    }
    if (!s.now) {
        s.now = [] { return std::time(nullptr); };
    }
    return s;
}

// The one home of what the process was given; everything else reads it through services().
Services& installed() {
    static Services current = Services::system();
    return current;
}

} // namespace

Services Services::system() {
    return completed(Services{});
}

const Services& services() {
    return installed();
}

UserInteraction& userInteraction() {
    return *services().userInteraction;
}

Services servicesWith(UserInteraction& ui) {
    Services s = services();
    s.userInteraction = &ui;
    return s;
}

void installServices(Services replacement) {
    installed() = completed(std::move(replacement));
}

ScopedServices::ScopedServices(Services replacement) : previous_(services()) {
    installServices(std::move(replacement));
}

ScopedServices::~ScopedServices() {
    // The saved set goes back as it was, without completed, since it was already complete when it
    // was saved.
    installed() = std::move(previous_);
}
