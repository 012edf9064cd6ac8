/*
 * Turns a request body into named fields and files, and Cookie headers into a map. formOf() picks
 * the parser by content type; an unsupported type or a malformed multipart body gives
 * std::nullopt, which is distinct from an empty form. When a name occurs twice, the first value is
 * kept.
 */
#include "backoffice/admin/form_data.h"

namespace kavenori::backoffice::admin {

namespace {

// Plus signs become spaces before percent-decoding, so an encoded plus survives: "a%2Bb+c" gives
// "a+b c".
QString decoded(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

FormData urlEncoded(const QByteArray& body) {
    FormData form;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splits at the first equals sign only, so "a=b=c" gives the value "b=c". A name without
        // one is still recorded, with a null string.
        const qsizetype equals = pair.indexOf('=');
        const QString name = decoded(equals < 0 ? pair : pair.left(equals));
        if (!form.fields.contains(name))
            form.fields.insert(name, equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
    }
    return form;
}

// A parameter of a header value, as in `boundary=...` or `name="..."`.
QByteArray parameter(const QByteArray& header, const QByteArray& name) {
    for (const QByteArray& part : header.split(';')) {
        const QByteArray trimmed = part.trimmed();
        // Only the copy being compared is lower-cased, because a boundary is case-sensitive. The
        // name must be passed in lower case.
        if (!trimmed.toLower().startsWith(name + '='))
            continue;
        QByteArray value = trimmed.mid(name.size() + 1);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

std::optional<FormData> multipart(const QByteArray& body, const QByteArray& boundary) {
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    FormData form;
    // Anything before the first delimiter is skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    for (;;) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return form; // the closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return std::nullopt;
        QByteArray disposition;
        // Splitting at the line feed leaves a carriage return, which trimmed() removes; 20 is the
        // length of "content-disposition:".
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n'))
            if (line.trimmed().toLower().startsWith("content-disposition:"))
                disposition = line.trimmed().mid(20);
        // The line break before a delimiter belongs to the delimiter, so it is not part of the
        // content.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            return std::nullopt;
        const QByteArray content = body.mid(headEnd + 4, next - headEnd - 4);
        const QString name = QString::fromUtf8(parameter(disposition, "name"));
        // A file name, even an empty one, makes the part a file.
        if (disposition.contains("filename=")) {
            if (!form.files.contains(name))
                form.files.insert(name,
                                  {QString::fromUtf8(parameter(disposition, "filename")), content});
        } else if (!form.fields.contains(name)) {
            form.fields.insert(name, QString::fromUtf8(content));
        }
        // Steps over the line break, so the loop starts at a delimiter again.
        at = next + 2;
    }
}

} // namespace

std::optional<FormData> formOf(const ApiRequest& request) {
    const QByteArray type = request.header("content-type");
    const QByteArray mime = type.split(';').value(0).trimmed().toLower();
    if (mime == "multipart/form-data")
        return multipart(request.body, parameter(type, "boundary"));
    if (mime.isEmpty() || mime == "application/x-www-form-urlencoded")
        return urlEncoded(request.body);
    return std::nullopt;
}

QHash<QByteArray, QByteArray> cookiesOf(const ApiRequest& request) {
    QHash<QByteArray, QByteArray> cookies;
    for (const auto& [name, value] : request.headers) {
        if (name.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& pair : value.split(';')) {
            // Pairs without a name or an equals sign are ignored.
            const qsizetype equals = pair.indexOf('=');
            if (equals <= 0)
                continue;
            const QByteArray key = pair.left(equals).trimmed();
            if (!cookies.contains(key))
                cookies.insert(key, pair.mid(equals + 1).trimmed());
        }
    }
    return cookies;
}

} // namespace kavenori::backoffice::admin
