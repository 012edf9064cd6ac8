#pragma once

#include "core/local_stores.h"
#include "core/pos_repository.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace kavenori {

// Options that some commands take.
struct CliOptions {
    qint64 cash = 0;  // sell: cash paid
    qint64 card = 0;  // sell: paid by external card
    QString refund;   // return: CASH or BANK_CARD
    int widthMm = 0;  // receipt: the paper width, 58 or 80
    QString language; // receipt: fr, ar or en
    QString out;      // receipt: the PDF file to write
};

// The diagnostics tool: one command over the register's own repository and
// stores, printing JSON. Failures are thrown as CliError (or the repository's own
// errors) and reported by the caller in one line.
class PosCli {
public:
    PosCli(QString apiBaseUrl, LocalStores stores, QTextStream& out);

    // Runs the command and its arguments (options already taken out).
    QCoro::Task<> run(QStringList command, CliOptions options);

    static QString usage();

private:
    QCoro::Task<> login(QString email);
    QCoro::Task<> status();
    QCoro::Task<> exportSetAside(QString path);
    QCoro::Task<> bootstrap(QString branchUuid);
    QCoro::Task<> pull();
    QCoro::Task<> sync();
    QCoro::Task<> sell(QStringList codes, qint64 cash, qint64 card);
    QCoro::Task<> receipt(QStringList codes, CliOptions options);
    QCoro::Task<> returnLine(QString saleUuid, QString saleItemUuid, qint64 quantity,
                             QString refundMethod);
    QCoro::Task<> adjust(QString productUuid, std::optional<QString> variantUuid, qint64 delta);
    QCoro::Task<> openSession(qint64 openingCash);
    QCoro::Task<> closeSession(qint64 countedCash);

    // The cached branch and register, which every operation needs.
    QCoro::Task<std::pair<QJsonObject, QJsonObject>> branchAndRegister();
    void print(const QJsonValue& value);

    LocalStores _stores;
    std::shared_ptr<PosRepository> _repo;
    QTextStream& _out;
};

// A refusal of the tool itself: bad arguments, a payment that does not add up.
class CliError : public std::runtime_error {
public:
    explicit CliError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace kavenori
