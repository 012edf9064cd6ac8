#pragma once

// A store's sales as its owner reads them: one day's sales (by the registers' local
// time), for the store, a branch or a register; a sale with its lines, payments and the
// returns made against it; and a day's totals by payment method, refunds taken off.

#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct SaleFilter {
    qint64 storeId = 0;
    QString day; // yyyy-MM-dd
    std::optional<qint64> branchId;
    std::optional<qint64> registerId;
};

struct MethodAmounts {
    qint64 cash = 0;
    qint64 card = 0;
    qint64 total() const { return cash + card; }
};

struct DayTotals {
    int sales = 0;
    qint64 salesAmount = 0;
    MethodAmounts paid;     // by the day's sales
    int returns = 0;        // the day's returns, whichever day their sale was on
    MethodAmounts refunded; // by those returns
    MethodAmounts net() const { return {paid.cash - refunded.cash, paid.card - refunded.card}; }
};

struct SaleRow {
    QString uuid, number, occurredAt, branchName, registerName;
    qint64 total = 0;
    MethodAmounts paid;
    int lines = 0;
    bool stockConflict = false;
};

struct SaleLineRow {
    QString titleFr, titleAr, titleEn, sku, size, color;
    qint64 quantity = 0;
    qint64 unitPrice = 0;
    qint64 returned = 0;
};

struct ReturnRow {
    QString occurredAt, registerName, lineSku;
    qint64 quantity = 0;
    QString refundMethod; // "CASH" or "BANK_CARD"
    qint64 amount = 0;
};

struct SaleDetail {
    SaleRow sale;
    QList<SaleLineRow> lines;
    QList<ReturnRow> returns;
};

// The day's sales, in the order they were made; at most `limit` from `offset`.
QList<SaleRow> daySales(const Database& database, const SaleFilter& filter, int limit, int offset);
DayTotals dayTotals(const Database& database, const SaleFilter& filter);
std::optional<SaleDetail> saleDetail(const Database& database, qint64 storeId,
                                     const QString& saleUuid);

// The day after `day` (yyyy-MM-dd), the end of a day's range of local times.
QString nextDay(const QString& day);

} // namespace kavenori::backoffice
