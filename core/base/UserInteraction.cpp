/*
 * Gives the interaction object held by the services now in force.
 */
#include "core/base/UserInteraction.h"

#include "core/base/Services.h"

UserInteraction& userInteraction() {
    return *services().userInteraction;
}
