/*
 * Builds the files of a copy under a private staging folder inside the target folder, then gives
 * them their final names in one commit. The constructor makes a uniquely named lock file, holds an
 * flock on it and makes the staging folder named after it. stage, stagedPathOf and unstage keep
 * the pairs of final and staged names. commit syncs every staged file, writes a journal of their
 * identities, moves them without replacing anything and moves them back on a failure, while the
 * destructor removes the staging folder and then the lock file. removeAbandoned, run by a later
 * copy, takes each staging folder whose lock file is unlocked or gone, lets its journal undo a
 * half-done commit, and removes it.
 */
#include "core/compression/StagedCopy.h"

#include "core/base/FileDescriptor.h"
#include "core/base/Posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const Prefix = ".qn2-copy-";
const char* const FolderSuffix = ".d";
const char* const Journal = "journal";

// What identifies a staged file once it has been moved: the move keeps all three.
struct Identity {
    // Inode, size and modification time in nanoseconds, as lstat gives them; a file renamed or
    // hard linked inside one file system keeps all three.
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Identity& o) const {
        return inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
};

// False when path cannot be lstat'ed, most often because nothing is there; a link is described
// itself, not followed.
bool identityOf(const std::string& path, Identity& id) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    id.inode = st.st_ino;
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Whole seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    id.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// One file of a commit: its identity taken after syncing, its name in the staging folder and its
// final name in the target folder.
struct Record {
    Identity id;
    std::string stagedName;
    std::string finalName;
};

std::string errorText(int error) {
    return std::strerror(error);
}

// 0, or why from could not become to without replacing a file.
int moveWithoutReplacing(const std::string& from, const std::string& to) {
    // With RENAME_NOREPLACE the kernel refuses an existing target with EEXIST in the same step as
    // the move; EINVAL or ENOSYS mean the flag is not supported here, so the fallbacks below are
    // tried, and any other error is returned as it is.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without it: a hard link never replaces a file either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // Hard links failed for a reason other than an existing target: an existing target is still
    // refused by this lstat before the plain rename, which on its own would replace it.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Fields separated by NUL bytes: any file name can be stored.
std::string journalText(const std::vector<Record>& records) {
    // Five fields per record, each followed by a NUL byte: inode 12, size 3, time 7, staged "a.x"
    // and final "a" give 12, 3, 7, a.x and a in that order.
    std::string text;
    for (const Record& r : records) {
        for (const std::string& field :
             {std::to_string(r.id.inode), std::to_string(r.id.size),
              std::to_string(r.id.modifiedNs), r.stagedName, r.finalName}) {
            text += field;
            text += '\0';
        }
    }
    return text;
}

std::vector<Record> readJournal(const std::string& path) {
    std::vector<Record> records;
    // The "e" asks glibc for close-on-exec; a missing or unreadable journal yields no records,
    // which recover takes as nothing to undo.
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr) {
        return records;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(f);
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1) {
        fields.push_back(text.substr(start, end - start));
    }
    // Only complete groups of five fields become records; an incomplete tail, and any text after
    // the last NUL, are ignored.
    for (std::size_t i = 0; i + 5 <= fields.size(); i += 5) {
        Record r;
        r.id.inode = std::strtoull(fields[i].c_str(), nullptr, 10);
        r.id.size = std::strtoull(fields[i + 1].c_str(), nullptr, 10);
        r.id.modifiedNs = std::strtoll(fields[i + 2].c_str(), nullptr, 10);
        r.stagedName = fields[i + 3];
        r.finalName = fields[i + 4];
        records.push_back(r);
    }
    return records;
}

// A killed copy's staging folder: when the kill came while its files were being moved and
// before its set file was, the files already moved are taken back.
void recover(const std::string& folder, const std::string& stagingFolder) {
    const std::vector<Record> records = readJournal(stagingFolder + "/" + Journal);
    if (records.empty()) {
        return;
    }
    // A record counts as moved only when its staged name is gone and its final name holds a file
    // of the recorded inode, size and time, so a same-named file made by anyone else is never
    // removed.
    const auto moved = [&](const Record& r) {
        Identity id;
        return !identityOf(stagingFolder + "/" + r.stagedName, id) &&
               identityOf(folder + "/" + r.finalName, id) && id == r.id;
    };
    // Records are in move order with the set file last, so a moved last record means the commit
    // reached its end and every file stands.
    if (moved(records.back())) {
        return; // whole: only the staging folder is left to remove
    }
    // Otherwise each moved file is unlinked from its final name rather than moved back; the caller
    // then removes the staging folder with whatever stayed in it.
    for (const Record& r : records) {
        if (moved(r)) {
            ::unlink((folder + "/" + r.finalName).c_str());
        }
    }
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first, as compare with a start past the end of s would throw.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// Up to ten names are tried; mkostemp replaces the XXXXXX with a unique suffix and creates the
// file for the owner only, so two copies never share a lock file.
StagedCopy::StagedCopy(const std::string& folder) : folder_(folder) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string lock = folder + "/" + Prefix + "XXXXXX";
        const int fd = ::mkostemp(lock.data(), O_CLOEXEC);
        if (fd < 0) {
            cause_ = "the folder " + folder + " cannot be written (" + errorText(errno) + ")";
            return;
        }
        // A copy that cleans up after killed ones may have taken this lock file away before it
        // was locked: then it is not ours any more.
        Identity there;
        struct stat st {};
        // A failing flock means another process holds the lock; differing inodes, or the name
        // being gone, mean a cleaner removed this file between its creation and the lock. Either
        // way the descriptor is dropped and a new name tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 ||
            !identityOf(lock, there) || there.inode != static_cast<std::uint64_t>(st.st_ino)) {
            ::close(fd);
            continue;
        }
        // The staging folder is named from the lock file, so removeAbandoned finds one from the
        // other by adding or dropping the suffix.
        const std::string staging = lock + FolderSuffix;
        // On a mkdir failure the lock file is removed too, so a failed constructor leaves nothing
        // in the folder.
        if (::mkdir(staging.c_str(), 0700) != 0) {
            cause_ = "the folder " + folder + " cannot be written (" + errorText(errno) + ")";
            ::unlink(lock.c_str());
            ::close(fd);
            return;
        }
        // Only here does stagingFolder_ become non-empty, which is what ok() reports; the
        // descriptor stays open, and the lock held, until the destructor.
        lockFd_ = fd;
        lockFile_ = lock;
        stagingFolder_ = staging;
        return;
    }
    cause_ = "no staging folder could be made in " + folder;
}

// The staging folder goes before the lock file, so a kill between the two leaves a folder without
// a lock file, which removeAbandoned takes as abandoned; after a successful commit the folder
// holds no moved file, so only leftovers go.
StagedCopy::~StagedCopy() {
    if (!stagingFolder_.empty()) {
        std::error_code ec;
        fs::remove_all(stagingFolder_, ec);
    }
    if (lockFd_ >= 0) {
        ::unlink(lockFile_.c_str());
        ::close(lockFd_);
    }
}

// The first staged name given for a final name is kept: staging "a" as "a.x" and then as "a.y"
// answers the "a.x" path both times. Nothing is created here; the caller writes the file at the
// returned path.
std::string StagedCopy::stage(const std::string& finalName, const std::string& stagedName) {
    if (const std::string existing = stagedPathOf(finalName); !existing.empty()) {
        return existing;
    }
    staged_.emplace_back(finalName, stagedName);
    return stagingFolder_ + "/" + stagedName;
}

std::string StagedCopy::stagedPathOf(const std::string& finalName) const {
    for (const auto& [finalOne, stagedOne] : staged_) {
        if (finalOne == finalName) {
            return stagingFolder_ + "/" + stagedOne;
        }
    }
    return {};
}

// Removes only the first matching entry, which is enough as stage never adds a second one for the
// same final name; an unknown name changes nothing.
void StagedCopy::unstage(const std::string& finalName) {
    const auto it = std::find_if(staged_.begin(), staged_.end(),
                                 [&](const auto& entry) { return entry.first == finalName; });
    if (it != staged_.end()) {
        ::unlink((stagingFolder_ + "/" + it->second).c_str());
        staged_.erase(it);
    }
}

bool StagedCopy::commit(const std::string& lastName, std::string& cause) {
    if (!ok()) {
        cause = cause_;
        return false;
    }
    std::vector<Record> records;
    // Pass 0 takes every name but lastName and pass 1 only lastName, so with a, b and set staged
    // and lastName set the records are a, b, set; a lastName never staged adds nothing in pass 1.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [finalName, stagedName] : staged_) {
            if ((finalName == lastName) != (pass == 1)) {
                continue;
            }
            const std::string path = stagingFolder_ + "/" + stagedName;
            Record r{{}, stagedName, finalName};
            // On disk before its name is: a crash never leaves a named but empty file.
            if (Posix::syncPath(path, O_RDONLY) != 0 || !identityOf(path, r.id)) {
                cause =
                    folder_ + "/" + finalName + " could not be written (" + errorText(errno) + ")";
                return false;
            }
            records.push_back(r);
        }
    }
    // The journal says which files a kill in the middle of the moves leaves to take back.
    const std::string journal = stagingFolder_ + "/" + Journal;
    const std::string text = journalText(records);
    {
        // Written under a temporary name, synced and closed, then renamed: a kill while writing
        // leaves either no journal or the whole one.
        const std::string temp = journal + ".new";
        FileDescriptor f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        // writeFull's result is used as an error number, 0 meaning every byte was written.
        int error = f.get() < 0 ? errno : Posix::writeFull(f.get(), text.data(), text.size());
        if (error == 0 && ::fsync(f.get()) != 0) {
            error = errno;
        }
        // A failing close counts only when nothing failed before, so the first failure is the one
        // reported.
        if (f.get() >= 0 && !f.close() && error == 0) {
            error = errno;
        }
        // Sets errno so that the cause built below reports the first write failure, or the
        // rename's own error when the rename fails.
        errno = error;
        if (error != 0 || std::rename(temp.c_str(), journal.c_str()) != 0) {
            cause = "the folder " + folder_ + " cannot be written (" + errorText(errno) + ")";
            return false;
        }
    }
    // Moves go in record order, the set file last; on a failure the files already moved are
    // renamed back, last first, to their staged names, where the destructor removes them with the
    // staging folder.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string to = folder_ + "/" + records[i].finalName;
        const int error = moveWithoutReplacing(stagingFolder_ + "/" + records[i].stagedName, to);
        if (error != 0) {
            cause = error == EEXIST ? to + " exists already"
                                    : to + " could not be written (" + errorText(error) + ")";
            for (std::size_t j = i; j-- > 0;) {
                std::rename((folder_ + "/" + records[j].finalName).c_str(),
                            (stagingFolder_ + "/" + records[j].stagedName).c_str());
            }
            return false;
        }
    }
    // Makes the new names durable before the journal goes; once the journal is gone a kill leaves
    // nothing for recover to undo.
    Posix::syncPath(folder_, O_RDONLY | O_DIRECTORY);
    ::unlink(journal.c_str());
    return true;
}

// Names are gathered before anything is removed, so the removals do not disturb the directory
// iteration; a listing error just ends the list.
void StagedCopy::removeAbandoned(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (startsWith(name, Prefix)) {
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (endsWith(name, FolderSuffix)) {
            // A staging folder whose lock file is gone was left by a copy that died while it
            // cleaned up: its lock file is made before it and removed after it.
            struct stat st {};
            // Dropping the suffix gives the lock file's path: "X.d" gives "X".
            const std::string lock = path.substr(0, path.size() - std::strlen(FolderSuffix));
            // Only a lock file that is certainly absent counts; any other lstat error leaves the
            // folder alone.
            if (::lstat(lock.c_str(), &st) != 0 && errno == ENOENT) {
                recover(folder, path);
                fs::remove_all(path, ec);
            }
            continue;
        }
        // O_NONBLOCK and O_NOFOLLOW keep a FIFO or a link that carries the prefix from blocking
        // the open or being followed; anything but a regular file is skipped below.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        Identity there;
        // Locked means its copy is still running.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            identityOf(path, there) && there.inode == static_cast<std::uint64_t>(st.st_ino)) {
            // The lock is held throughout, so another cleaner fails its flock; the staging folder
            // goes before the lock file, the same order as in the destructor.
            recover(folder, path + FolderSuffix);
            fs::remove_all(path + FolderSuffix, ec);
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}
