#pragma once

// A disk under SQLite whose power can be cut, as SQLite's own crash tests do it:
// it stands between SQLite and the system's VFS and keeps, for every file, what
// the disk has made durable (its content as of its last sync) apart from what was
// written since. Cut at a chosen operation, that operation and every one after it
// fail, as in a process whose machine went dark; at the next start every file
// holds what was durable, and of the writes made after its last sync either none
// or, as a disk that writes its cache in any order, each sector kept, lost or
// left as garbage. A file's creation and deletion are taken as durable at once;
// the log's shared-memory index goes through as it is (the first connection
// after a start rebuilds it from the log).

#include <QMutex>
#include <QRandomGenerator>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_file;
struct sqlite3_vfs;

namespace kavenori::testing {

class PowerCutDisk {
public:
    // What becomes of the writes a file had not synced when the power went.
    enum class Loss {
        Unsynced,       // all lost
        SectorsAtRandom // each sector of them kept, lost or garbage
    };

    // Becomes SQLite's default VFS while it lives: the code under test opens its
    // files as it always does.
    PowerCutDisk();
    ~PowerCutDisk();
    PowerCutDisk(const PowerCutDisk&) = delete;
    PowerCutDisk& operator=(const PowerCutDisk&) = delete;

    // Forgets every file: what a file holds when it is next opened is durable
    // (a file put in place before the day starts).
    void forgetFiles();
    // Counts the writes, truncations, syncs and deletions from now on, and cuts
    // the power at the n-th (1: the next one); 0 never.
    void cutAt(qint64 operation);
    bool isCut() const;
    // The writes, truncations, syncs and deletions since cutAt().
    qint64 operations() const;
    // Powers up again: every file as the disk holds it after the cut (nothing is
    // lost when the power never went).
    void restart(Loss loss, QRandomGenerator& random);

private:
    struct Change {
        bool truncation = false;
        qint64 offset = 0; // of a write; the new size of a truncation
        std::string bytes;
    };
    struct FileState {
        std::string durable;
        std::vector<Change> unsynced;
    };
    // Counts a change; false when the power is off or goes at this one.
    bool powered();
    FileState& stateOf(const std::string& path);
    std::string afterCut(const FileState& file, Loss loss, QRandomGenerator& random) const;

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                    int* outFlags);
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDirectory);
    static int close(sqlite3_file* file);
    static int write(sqlite3_file* file, const void* bytes, int size, long long offset);
    static int truncate(sqlite3_file* file, long long size);
    static int sync(sqlite3_file* file, int flags);

    sqlite3_vfs* _system = nullptr;
    std::unique_ptr<sqlite3_vfs> _vfs;
    mutable QMutex _mutex;
    std::map<std::string, FileState> _files;
    qint64 _operations = 0;
    qint64 _cutAt = 0;
    bool _cut = false;
};

} // namespace kavenori::testing
