/*
 * Makes headless graph windows that share the shell's plot-file name, read when each loads.
 */
#include "core/registry/HeadlessShell.h"

#include "core/registry/HeadlessGraphWindow.h"

std::unique_ptr<GraphWindowInterface> HeadlessShell::createGraphWindow() {
    return std::make_unique<HeadlessGraphWindow>(plotFileToLoad_);
}
