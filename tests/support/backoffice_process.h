#pragma once

// The back office as a process of its own, as registers meet it: plain HTTP on a
// port the system chooses. Stopped when this goes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kavenori::testing {

class BackOfficeProcess {
public:
    // Starts program (a kavenori-backoffice) with these options beside plain HTTP
    // and port 0.
    BackOfficeProcess(const QString& program, const QStringList& options);
    ~BackOfficeProcess();
    BackOfficeProcess(const BackOfficeProcess&) = delete;
    BackOfficeProcess& operator=(const BackOfficeProcess&) = delete;

    // Waits, asleep, until the process says where it listens; false when it ended
    // or said nothing within the limit.
    bool waitUntilListening(int limitMs = 300000);
    const QString& baseUrl() const { return _baseUrl; }
    qint64 processId() const { return _process.processId(); }
    // The demo store, as the back office announced it when it seeded it.
    QString demoStoreUuid() const;

    // Changes the price of these products through the back office's test hook, as
    // its own screens would.
    void reprice(const QStringList& uuids, qint64 price);

private:
    QProcess _process;
    QByteArray _output;
    QString _baseUrl;
};

// The options of a back office in folder/office.sqlite with a demo account and
// `products` generated products.
QStringList demoOfficeOptions(const QString& folder, int products, const QString& email,
                              const QString& password);

} // namespace kavenori::testing
