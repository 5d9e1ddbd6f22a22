/*
 * Tracks the highest graph number seen so far, and forwards the request to export all channels to
 * the handler installed by setExportAllChannelAsciiHandler.
 */
#include "graphs/clsGraphBroker.h"

#include <utility>

void clsGraphBroker::SetMaxGraphNr(long graphNr) {
    if (graphNr > maxGraphNr_) {
        maxGraphNr_ = graphNr;
    }
}

void clsGraphBroker::ExportAllChannelAscii_GB(long graphNr, bool& rbExported) {
    // The flag is reset first, so with no handler installed the caller sees false.
    rbExported = false;
    if (handler_) {
        handler_(graphNr, rbExported);
    }
}

void clsGraphBroker::setExportAllChannelAsciiHandler(ExportAllChannelAsciiHandler handler) {
    handler_ = std::move(handler);
}
