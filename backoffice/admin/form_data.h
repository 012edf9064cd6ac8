#pragma once

// What a browser sends: form fields (application/x-www-form-urlencoded, or
// multipart/form-data with files) and cookies.

#include "backoffice/http/api_answer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace kavenori::backoffice::admin {

struct UploadedFile {
    QString fileName;
    QByteArray content;
};

struct FormData {
    QHash<QString, QString> fields; // the first value of each name
    QHash<QString, UploadedFile> files;

    QString value(const QString& name, const QString& fallback = {}) const {
        return fields.value(name, fallback);
    }
};

// The request's form, from its body (either encoding); none when the body cannot be read
// as the Content-Type it declares.
std::optional<FormData> formOf(const ApiRequest& request);
// Cookie values by name.
QHash<QByteArray, QByteArray> cookiesOf(const ApiRequest& request);

} // namespace kavenori::backoffice::admin
