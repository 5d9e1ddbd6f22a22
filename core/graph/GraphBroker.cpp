/*
 * Keeps the highest graph number it is given and relays export requests to one replaceable
 * handler; without a handler, exported stays false.
 */
#include "core/graph/GraphBroker.h"

#include <utility>

void GraphBroker::setMaxGraphNr(long graphNr) {
    if (graphNr > maxGraphNr_) {
        maxGraphNr_ = graphNr;
    }
}

void GraphBroker::exportAllChannelAsciiGb(long graphNr, bool& exported) {
    exported = false;
    if (handler_) {
        handler_(graphNr, exported);
    }
}

void GraphBroker::setExportAllChannelAsciiHandler(ExportAllChannelAsciiHandler handler) {
    handler_ = std::move(handler);
}
