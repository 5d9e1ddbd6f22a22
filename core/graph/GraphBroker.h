#pragma once

#include <functional>

// One per data set: keeps the highest graph number and relays a graph window's request to
// export all channels to whoever listens.
class GraphBroker {
public:
    using ExportAllChannelAsciiHandler = std::function<void(long graphNr, bool& rbExported)>;

    void SetMaxGraphNr(long graphNr);
    long lMaxGraphNr() const { return maxGraphNr_; }
    // Raises ExportAllChannelAscii; without a listener nothing is exported.
    void ExportAllChannelAscii_GB(long graphNr, bool& rbExported);
    void setExportAllChannelAsciiHandler(ExportAllChannelAsciiHandler handler);

private:
    long maxGraphNr_ = 0;
    ExportAllChannelAsciiHandler handler_;
};
