/*
 * Lays one in-memory file over the installed file system while a HeldFile lives. The constructor
 * installs a MemoryFiles over it, and the destructor reinstalls the previous one only if its own
 * is still in force.
 */
#include "core/base/HeldFile.h"

#include "core/base/MemoryFiles.h"
#include "core/base/Services.h"

#include <utility>

HeldFile::HeldFile(std::string path, std::string bytes)
    : path_(std::move(path)), below_(services().files),
      files_(std::make_shared<MemoryFiles>(below_)) {
    files_->hold(path_, std::move(bytes));
    // The whole set of services is copied and reinstalled so that only files changes and every
    // other service stays as installed.
    Services s = services();
    s.files = files_;
    installServices(std::move(s));
}

HeldFile::~HeldFile() {
    files_->release(path_);
    // Whatever was installed over this file system stays.
    if (services().files == files_) {
        Services s = services();
        s.files = below_;
        installServices(std::move(s));
    }
}
