// A register's bootstrap from a back office process of its own over a catalogue of the
// demo's products and KAVENORI_BENCH_PRODUCTS more (100,000 unless set): the time to
// its first byte, to its last, and the longest silence between bytes, against reading
// the same rows straight from the SQLite file and writing them out as JSON text row by
// row, as a streamed answer is written, no HTTP: the first byte against the first
// product written, the last against the last. The two sides are taken in turns. Also
// the back office's peak memory.

#include "bench_util.h"
#include "support/backoffice_process.h"
#include "support/run_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

// An odd number, so median() picks a true middle value, at index 2.
constexpr int runs = 5;

// Takes a copy, so the caller's list keeps its order. It must not be empty, and an even count
// would give the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One entry is added to each list for every bootstrap.
struct Timings {
    std::vector<double> firstByteMs, longestSilenceMs;
};

QNetworkRequest jsonRequest(const QString& url, const QString& token = {}) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    return request;
}

// Runs the event loop until the reply is in, then returns its "data" object. An HTTP error status
// counts as an error here and ends the bench.
QJsonObject dataOf(QNetworkReply* reply) {
    runUntil([reply] { return reply->isFinished(); });
    if (reply->error() != QNetworkReply::NoError)
        qFatal("%s", qPrintable(reply->errorString()));
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object().value(u"data").toObject();
}

// The HTTP side: one bootstrap, read as it arrives.
class Register {
public:
    // Signs in and finds the first branch once, so that each later bootstrap() is a single GET of
    // a ready address and nothing else falls into its time.
    Register(const BackOfficeProcess& office, const QString& email, const QString& password) {
        const QJsonObject credentials{{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), password}};
        _token = dataOf(_network.post(jsonRequest(office.baseUrl() + QStringLiteral("/auth/login")),
                                      QJsonDocument(credentials).toJson()))
                     .value(u"accessToken")
                     .toString();
        const QString query = QStringLiteral("?storeUuid=") + office.demoStoreUuid();
        const QString branch =
            dataOf(_network.get(jsonRequest(
                       office.baseUrl() + QStringLiteral("/pos/branches") + query, _token)))
                .value(u"branches")
                .toArray()
                .at(0)
                .toObject()
                .value(u"uuid")
                .toString();
        _url = office.baseUrl() + QStringLiteral("/pos/bootstrap") + query +
               QStringLiteral("&branchUuid=") + branch;
    }

    // The body is read and counted but not parsed, so the time is that of the server and the
    // transfer. The handler refers to locals, which stay in place because runUntil returns only
    // once the reply is finished.
    void bootstrap(Timings& timings) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = _network.get(jsonRequest(_url, _token));
        // -1 marks that no byte has come yet. lastByte starts at 0, so the wait for the first byte
        // counts as a silence too: with reads at 40, 55 and 90 ms the gaps are 40, 15 and 35, and
        // the longest is 40.
        double firstByte = -1, lastByte = 0, silence = 0;
        qint64 size = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (firstByte < 0)
                firstByte = now;
            silence = std::max(silence, now - lastByte);
            lastByte = now;
            size += reply->readAll().size();
        });
        runUntil([reply] { return reply->isFinished(); });
        // An empty answer is refused as well, since it would put the -1 among the first-byte
        // times.
        if (reply->error() != QNetworkReply::NoError || size == 0)
            qFatal("bootstrap: %s", qPrintable(reply->errorString()));
        reply->deleteLater();
        timings.firstByteMs.push_back(firstByte);
        timings.longestSilenceMs.push_back(silence);
        // Keeps the size of the latest answer only, for the summary line.
        _bytes = size;
    }

    qint64 bytes() const { return _bytes; }

private:
    QNetworkAccessManager _network;
    QString _token, _url;
    qint64 _bytes = 0;
};

// A JSON string of UTF-8 text, escaped; the runs with nothing to escape are copied whole.
void appendString(QByteArray& out, const unsigned char* text) {
    // A null pointer, which SQLite gives for a NULL column, is written as an empty string: both
    // the loop and the last append check for it.
    out += '"';
    // Start of the stretch not yet copied. For a"b the quote makes the loop copy a, write a
    // backslash and the quote, and move the start to b, which the append after the loop then
    // copies.
    const unsigned char* run = text;
    for (const unsigned char* c = text; c && *c; ++c) {
        // JSON asks for escapes only for the quote, the backslash and bytes below 0x20. Bytes of
        // multi-byte UTF-8 characters are all above that and pass through unchanged.
        if (*c != '"' && *c != '\\' && *c >= 0x20)
            continue;
        out.append(reinterpret_cast<const char*>(run), c - run);
        out += '\\';
        if (*c < 0x20) {
            out += "u00";
            out += "0123456789abcdef"[*c >> 4];
            out += "0123456789abcdef"[*c & 15];
        } else {
            out += char(*c);
        }
        run = c + 1;
    }
    if (run)
        out.append(reinterpret_cast<const char*>(run));
    out += '"';
}

// The direct side: the store's products with their variants and the first branch's
// stock, read from the same file and written out as one JSON text, row by row.
struct Encoded {
    QByteArray text;
    double firstProductMs; // when the first product was written
};

// The clock starts before the file is opened, so the time to the first product includes opening it
// and reading all the stock and variants.
Encoded readAndEncode(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = nullptr;
    // Read-only, as the back office process works on the same file. It also means that a wrong
    // path fails instead of creating an empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    // Prepares a statement, hands over each row and finalizes. SQLite's text pointers hold only
    // until the next step, so the callback has to copy what it needs, as appendString does.
    const auto rows = [db](const char* sql, const std::function<void(sqlite3_stmt*)>& each) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(db));
        while (sqlite3_step(statement) == SQLITE_ROW)
            each(statement);
        sqlite3_finalize(statement);
    };
    // The name is passed with its quotes, colon and leading comma, so that nothing has to be
    // pieced together for each row.
    const auto field = [](QByteArray& out, const char* name, sqlite3_stmt* row, int column) {
        out += name;
        appendString(out, sqlite3_column_text(row, column));
    };
    // A product's stock is the sum over its rows, while a variant's is its own row: rows of 3 and
    // 4 for two variants of a product give 7 for the product.
    QHash<qint64, qint64> productStock, variantStock;
    rows("SELECT product_id, variant_id, quantity FROM stock"
         " WHERE branch_id = (SELECT MIN(id) FROM branches)",
         [&](sqlite3_stmt* row) {
             productStock[sqlite3_column_int64(row, 0)] += sqlite3_column_int64(row, 2);
             variantStock[sqlite3_column_int64(row, 1)] = sqlite3_column_int64(row, 2);
         });
    // Gathered before the products are read, so that each product costs one hash look-up and not a
    // query of its own.
    QHash<qint64, QByteArray> variants; // each product's variants, as JSON text
    rows("SELECT product_id, id, uuid, sku, barcode, size, color, price FROM variants ORDER BY id",
         [&](sqlite3_stmt* row) {
             QByteArray& out = variants[sqlite3_column_int64(row, 0)];
             // The first variant of a product goes without the comma. ORDER BY id keeps the
             // variants of each product in a fixed order.
             out += out.isEmpty() ? "{" : ",{";
             field(out, "\"uuid\":", row, 2);
             field(out, ",\"sku\":", row, 3);
             field(out, ",\"barcode\":", row, 4);
             field(out, ",\"size\":", row, 5);
             field(out, ",\"color\":", row, 6);
             out += ",\"stockQuantity\":" +
                    QByteArray::number(variantStock.value(sqlite3_column_int64(row, 1)));
             // A variant without a price leaves the key out. Reading the NULL as a number would
             // write a price of 0.
             if (sqlite3_column_type(row, 7) != SQLITE_NULL)
                 out += ",\"price\":" + QByteArray::number(sqlite3_column_int64(row, 7));
             out += '}';
         });
    // The -1 also serves as the sign that no product has been written yet. It decides on the comma
    // before each product and is replaced once the first one is complete.
    Encoded encoded{QByteArrayLiteral("{\"data\":{\"products\":["), -1};
    QByteArray& out = encoded.text;
    rows("SELECT id, uuid, title_fr, title_ar, title_en, sku, barcode, price, product_type,"
         " updated_at FROM products WHERE deleted = 0 ORDER BY id",
         [&](sqlite3_stmt* row) {
             const qint64 id = sqlite3_column_int64(row, 0);
             out += encoded.firstProductMs < 0 ? "{" : ",{";
             field(out, "\"uuid\":", row, 1);
             field(out, ",\"titleFr\":", row, 2);
             field(out, ",\"titleAr\":", row, 3);
             field(out, ",\"titleEn\":", row, 4);
             field(out, ",\"sku\":", row, 5);
             field(out, ",\"barcode\":", row, 6);
             out += ",\"price\":" + QByteArray::number(sqlite3_column_int64(row, 7));
             field(out, ",\"productType\":", row, 8);
             // A product with no stock row in this branch gets 0, the value of a missing key.
             out += ",\"stockQuantity\":" + QByteArray::number(productStock.value(id));
             out += ",\"variants\":[" + variants.value(id) + ']';
             field(out, ",\"updatedAt\":", row, 9);
             out += '}';
             if (encoded.firstProductMs < 0)
                 encoded.firstProductMs = double(clock.nsecsElapsed()) / 1e6;
         });
    out += "]}}";
    // Each statement was finalized in rows(), which sqlite3_close needs in order to close the
    // connection.
    sqlite3_close(db);
    return encoded;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const int products = benchProductCount();
    const QString email = QStringLiteral("bench@example.dz");
    // Made afresh for each run and given both to the office, for its demo account, and to the
    // register that signs in with it.
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    BackOfficeProcess office(QStringLiteral(BACKOFFICE),
                             demoOfficeOptions(folder.path(), products, email, password));
    // Must come before the register is made, because its constructor already sends requests.
    if (!office.waitUntilListening())
        qFatal("the back office did not start");
    Register till(office, email, password);
    const QString database = folder.filePath(QStringLiteral("office.sqlite"));
    // VmHWM is the kernel's high-water mark of resident memory. It does not sink while the process
    // runs its program, so reading it again at the end gives the peak with the bootstraps
    // included.
    const double memoryBefore = statusMb("VmHWM", QString::number(office.processId()));
    Timings timings;
    std::vector<double> firstProducts;
    qint64 encodedBytes = 0;
    // Whole durations are timed by interleavedMs, while the callbacks collect what it cannot see:
    // the first byte, the silences and the first product.
    const Medians medians = interleavedMs(
        runs, [&] { till.bootstrap(timings); },
        [&] {
            // The text is dropped after each run; only its size is kept, to be set beside the HTTP
            // answer's.
            const Encoded encoded = readAndEncode(database);
            encodedBytes = encoded.text.size();
            firstProducts.push_back(encoded.firstProductMs);
        });
    std::printf("catalogue: the demo's products and %d more; answer %.1f MB (direct %.1f MB)\n",
                products, double(till.bytes()) / 1e6, double(encodedBytes) / 1e6);
    // Each side's median is taken separately, so the two figures need not come from the same
    // round.
    report("bootstrap over HTTP, first byte", median(timings.firstByteMs),
           "first product written, no HTTP", median(firstProducts));
    report("bootstrap over HTTP, last byte", medians.work, "last product written, no HTTP",
           medians.baseline);
    std::printf("%-48s %10.3f ms\n", "bootstrap over HTTP, longest silence",
                median(timings.longestSilenceMs));
    std::printf("back office peak memory: %.0f MiB after start, %.0f MiB after the bootstraps\n",
                memoryBefore, statusMb("VmHWM", QString::number(office.processId())));
    return 0;
}
