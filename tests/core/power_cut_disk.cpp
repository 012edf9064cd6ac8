/*
 * Puts a VFS between SQLite and the system's one, and keeps for each named file the content that
 * would survive a power cut. Writes and truncations reach the system's file at once and are also
 * queued as unsynced; a sync folds that queue into the durable content. Each of these operations,
 * and each deletion, first asks powered(), which counts it and refuses it from the chosen one on.
 * After a cut, restart() rewrites the files from the durable content plus whatever the chosen loss
 * spares. One mutex guards the file records, the count and the cut.
 */
#include "power_cut_disk.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>

namespace kavenori::testing {

namespace {

// The smallest unit a disk writes whole.
constexpr qint64 sectorBytes = 512;

// A file as SQLite holds it: our methods, then the system VFS's own file.
struct CutFile {
    // Must stay the first member: SQLite only knows this address, and cutFile() casts it back to
    // the whole structure.
    sqlite3_file base;
    PowerCutDisk* disk;
    std::string* path; // none for a file without a name (SQLite's temporary files)

    // The system's file lies directly behind this structure, in the same block that SQLite
    // allocates from szOsFile.
    sqlite3_file* system() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CutFile* cutFile(sqlite3_file* file) {
    return reinterpret_cast<CutFile*>(file);
}

sqlite3_file* systemFile(sqlite3_file* file) {
    return cutFile(file)->system();
}

// What changes nothing on the disk goes straight to the system's file.
int fileRead(sqlite3_file* file, void* bytes, int size, sqlite3_int64 offset) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xRead(system, bytes, size, offset);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xFileSize(system, size);
}
int fileLock(sqlite3_file* file, int level) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xLock(system, level);
}
int fileUnlock(sqlite3_file* file, int level) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xUnlock(system, level);
}
int fileCheckReservedLock(sqlite3_file* file, int* reserved) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xCheckReservedLock(system, reserved);
}
int fileControl(sqlite3_file* file, int operation, void* argument) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xFileControl(system, operation, argument);
}
int fileSectorSize(sqlite3_file* file) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xSectorSize(system);
}
int fileDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xDeviceCharacteristics(system);
}
// The log's shared-memory index is rebuilt from the log by the first connection
// after a start, whatever its file holds: it goes through as it is.
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xShmMap(system, region, size, extend, memory);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xShmLock(system, offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) {
    sqlite3_file* system = systemFile(file);
    system->pMethods->xShmBarrier(system);
}
int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* system = systemFile(file);
    return system->pMethods->xShmUnmap(system, deleteFlag);
}

// Replays one change on a content held in memory. A write past the end first grows the content
// with zero bytes: 4 bytes at offset 5 of a 3-byte content give 9 bytes, with bytes 3 and 4 zero.
void applyTo(std::string& content, bool truncation, qint64 offset, const std::string& bytes) {
    if (truncation) {
        content.resize(std::size_t(offset));
        return;
    }
    if (content.size() < std::size_t(offset) + bytes.size())
        content.resize(std::size_t(offset) + bytes.size());
    content.replace(std::size_t(offset), bytes.size(), bytes);
}

// A file that cannot be opened counts as empty.
std::string contentOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Replaces the whole file, so a tail longer than the new content goes too; a short write reports
// false.
bool writeContent(const std::string& path, const std::string& content) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content.data(), qint64(content.size())) == qint64(content.size());
}

} // namespace

// The default VFS is looked up before this one is registered, and _system must be initialised
// before _vfs, which copies it. The methods not replaced below stay the system's own.
PowerCutDisk::PowerCutDisk() : _system(sqlite3_vfs_find(nullptr)), _vfs(new sqlite3_vfs(*_system)) {
    // Version 2: no memory-mapped reads, so every read goes through xRead.
    _vfs->iVersion = 2;
    // SQLite reserves this many bytes for each open file: room for CutFile and the system's file
    // behind it.
    _vfs->szOsFile = int(sizeof(CutFile)) + _system->szOsFile;
    _vfs->zName = "power-cut";
    _vfs->pAppData = this;
    _vfs->xOpen = &PowerCutDisk::open;
    _vfs->xDelete = &PowerCutDisk::remove;
    // The 1 makes it the default VFS, so connections that name no VFS open through it.
    sqlite3_vfs_register(_vfs.get(), 1);
}

PowerCutDisk::~PowerCutDisk() {
    sqlite3_vfs_unregister(_vfs.get());
}

void PowerCutDisk::forgetFiles() {
    const QMutexLocker lock(&_mutex);
    _files.clear();
}

// The count starts again from zero: after cutAt(3) two operations succeed and the third is the
// first to fail.
void PowerCutDisk::cutAt(qint64 operation) {
    const QMutexLocker lock(&_mutex);
    _operations = 0;
    _cutAt = operation;
}

bool PowerCutDisk::isCut() const {
    const QMutexLocker lock(&_mutex);
    return _cut;
}

qint64 PowerCutDisk::operations() const {
    const QMutexLocker lock(&_mutex);
    return _operations;
}

// The caller holds the mutex, which is not recursive. The count starts at 1, so a _cutAt of 0
// never matches, and it stands still once the power is off.
bool PowerCutDisk::powered() {
    if (_cut)
        return false;
    ++_operations;
    _cut = _operations == _cutAt;
    return !_cut;
}

// The caller holds the mutex. The reference stays valid while other files are added, since a
// std::map does not move its elements.
PowerCutDisk::FileState& PowerCutDisk::stateOf(const std::string& path) {
    auto found = _files.find(path);
    if (found == _files.end()) // a file first met: what it holds is durable
        found = _files.emplace(path, FileState{contentOf(path), {}}).first;
    return found->second;
}

std::string PowerCutDisk::afterCut(const FileState& file, Loss loss,
                                   QRandomGenerator& random) const {
    std::string content = file.durable;
    if (loss == Loss::Unsynced)
        return content;
    // Changes are replayed in the order they were made, so a later one that survives overwrites an
    // earlier one. A truncation is kept or lost as a whole.
    for (const Change& change : file.unsynced) {
        if (change.truncation) {
            if (random.bounded(2) == 0)
                applyTo(content, true, change.offset, {});
            continue;
        }
        // Sector by sector: the part of the write that falls in each one.
        qint64 done = 0;
        while (done < qint64(change.bytes.size())) {
            const qint64 at = change.offset + done;
            // A piece ends at the next sector boundary or at the end of the write. 1000 bytes at
            // offset 300 split into 212, 512 and 276 bytes, at offsets 300, 512 and 1024.
            const qint64 size =
                std::min(qint64(change.bytes.size()) - done, sectorBytes - at % sectorBytes);
            std::string piece = change.bytes.substr(std::size_t(done), std::size_t(size));
            switch (random.bounded(3)) {
            case 0: // never reached the disk
                break;
            case 1:
                applyTo(content, false, at, piece);
                break;
            default: // reached it torn
                for (char& byte : piece)
                    byte = char(random.bounded(256));
                applyTo(content, false, at, piece);
            }
            done += size;
        }
    }
    return content;
}

void PowerCutDisk::restart(Loss loss, QRandomGenerator& random) {
    const QMutexLocker lock(&_mutex);
    for (auto& [path, file] : _files) {
        // After a cut the system's files still hold the unsynced writes that were let through, so
        // each file is rewritten with what the disk kept. That content becomes the durable base
        // for the next run.
        if (_cut) {
            const std::string content = afterCut(file, loss, random);
            if (!writeContent(path, content))
                qFatal("the power-cut disk cannot write %s", path.c_str());
            file.durable = content;
        } else {
            // Without a cut the system's files already hold these changes; only the record has to
            // catch up.
            for (const Change& change : file.unsynced)
                applyTo(file.durable, change.truncation, change.offset, change.bytes);
        }
        file.unsynced.clear();
    }
    _cutAt = 0;
    _cut = false;
}

int PowerCutDisk::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                       int* outFlags) {
    static const sqlite3_io_methods methods = {
        2, // shared memory, no memory-mapped reads
        &PowerCutDisk::close,
        &fileRead,
        &PowerCutDisk::write,
        &PowerCutDisk::truncate,
        &PowerCutDisk::sync,
        &fileSize,
        &fileLock,
        &fileUnlock,
        &fileCheckReservedLock,
        &fileControl,
        &fileSectorSize,
        &fileDeviceCharacteristics,
        &fileShmMap,
        &fileShmLock,
        &fileShmBarrier,
        &fileShmUnmap,
        nullptr,
        nullptr,
    };
    auto* disk = static_cast<PowerCutDisk*>(vfs->pAppData);
    CutFile* cut = cutFile(file);
    // SQLite calls xClose on a file whose pMethods is set, even when opening failed. It stays null
    // until the system's open has succeeded.
    cut->base.pMethods = nullptr;
    const int opened = disk->_system->xOpen(disk->_system, name, cut->system(), flags, outFlags);
    if (opened != SQLITE_OK)
        return opened;
    cut->base.pMethods = &methods;
    cut->disk = disk;
    // SQLite supplies raw memory and runs no constructor or destructor, so the name is a plain
    // pointer owned by the open file and freed in close().
    cut->path = name ? new std::string(name) : nullptr;
    if (cut->path) {
        const QMutexLocker lock(&disk->_mutex);
        // The durable content is recorded before the first write through this handle. write()
        // calls stateOf() after the system's write, too late to read what the file held before.
        disk->stateOf(*cut->path);
    }
    return SQLITE_OK;
}

int PowerCutDisk::remove(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    auto* disk = static_cast<PowerCutDisk*>(vfs->pAppData);
    const QMutexLocker lock(&disk->_mutex);
    // A refused deletion leaves both the file and its record, so restart() still handles the file.
    if (!disk->powered())
        return SQLITE_IOERR_DELETE;
    // The directory is taken as written at once: a file deleted stays deleted.
    disk->_files.erase(name);
    return disk->_system->xDelete(disk->_system, name, syncDirectory);
}

// Closing is neither counted nor refused after a cut. Unsynced changes stay queued under the path,
// because closing a file does not sync it.
int PowerCutDisk::close(sqlite3_file* file) {
    CutFile* cut = cutFile(file);
    const int closed = cut->system()->pMethods->xClose(cut->system());
    delete cut->path;
    cut->path = nullptr;
    return closed;
}

int PowerCutDisk::write(sqlite3_file* file, const void* bytes, int size, long long offset) {
    CutFile* cut = cutFile(file);
    if (!cut->path)
        return cut->system()->pMethods->xWrite(cut->system(), bytes, size, offset);
    // The lock is held across the system's write, so the queue has the same order as the writes
    // themselves.
    const QMutexLocker lock(&cut->disk->_mutex);
    if (!cut->disk->powered())
        return SQLITE_IOERR_WRITE;
    const int written = cut->system()->pMethods->xWrite(cut->system(), bytes, size, offset);
    // A write the system refused is not queued, so a later sync cannot make it durable.
    if (written == SQLITE_OK)
        cut->disk->stateOf(*cut->path)
            .unsynced.push_back(
                {false, offset, std::string(static_cast<const char*>(bytes), std::size_t(size))});
    return written;
}

int PowerCutDisk::truncate(sqlite3_file* file, long long size) {
    CutFile* cut = cutFile(file);
    if (!cut->path)
        return cut->system()->pMethods->xTruncate(cut->system(), size);
    const QMutexLocker lock(&cut->disk->_mutex);
    if (!cut->disk->powered())
        return SQLITE_IOERR_TRUNCATE;
    const int truncated = cut->system()->pMethods->xTruncate(cut->system(), size);
    if (truncated == SQLITE_OK)
        cut->disk->stateOf(*cut->path).unsynced.push_back({true, size, {}});
    return truncated;
}

int PowerCutDisk::sync(sqlite3_file* file, int flags) {
    CutFile* cut = cutFile(file);
    if (!cut->path)
        return cut->system()->pMethods->xSync(cut->system(), flags);
    const QMutexLocker lock(&cut->disk->_mutex);
    // When the power goes at this very sync, the queue is left as it was and all its changes are
    // still open to loss.
    if (!cut->disk->powered())
        return SQLITE_IOERR_FSYNC;
    // The disk's own record of what is durable stands for the system's fsync,
    // which the trials need not wait for.
    FileState& state = cut->disk->stateOf(*cut->path);
    for (const Change& change : state.unsynced)
        applyTo(state.durable, change.truncation, change.offset, change.bytes);
    state.unsynced.clear();
    return SQLITE_OK;
}

} // namespace kavenori::testing
