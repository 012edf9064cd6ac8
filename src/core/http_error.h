#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kavenori {

// A failed request of the back-office client: either no answer at all (no
// connection, a time-out, a refused certificate) or an answer with an error status.
class HttpError : public std::runtime_error {
public:
    HttpError(std::optional<int> status, QByteArray body, QString description)
        : std::runtime_error(description.toStdString()), _status(status), _body(std::move(body)),
          _description(std::move(description)) {}

    // The answer's status; none when the server never answered.
    std::optional<int> status() const { return _status; }
    bool hasAnswer() const { return _status.has_value(); }
    const QByteArray& body() const { return _body; }
    // The client's own description of the failure; may be empty.
    const QString& description() const { return _description; }

private:
    std::optional<int> _status;
    QByteArray _body;
    QString _description;
};

} // namespace kavenori
