#pragma once

// Building the admin's HTML. Every text that does not come from this program's own
// literals (anything read from the database, a form or a file) goes in through `esc` or
// Html::text, so that it always shows as text: "<script>" reads as "<script>" and a
// quote cannot end an attribute.

#include <QByteArray>
#include <QString>

namespace kavenori::backoffice::admin {

// `text` with &, <, >, " and ' written as character references: safe in content and in
// a quoted attribute value.
QString esc(const QString& text);

// A page under construction: markup written by this program and texts escaped on the way.
class Html {
public:
    // Markup of this program's own (never a value from outside).
    Html& raw(const QString& markup);
    Html& raw(const char* markup) { return raw(QString::fromUtf8(markup)); }
    // A text from anywhere, escaped.
    Html& text(const QString& value);
    Html& operator+=(const Html& other);

    const QString& markup() const { return _markup; }
    QByteArray bytes() const { return _markup.toUtf8(); }

private:
    QString _markup;
};

} // namespace kavenori::backoffice::admin
