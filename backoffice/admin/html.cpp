/*
 * Markup gathers in one string: raw appends as it is, text goes through esc, and += joins a
 * finished piece without escaping it twice. These three return the object itself, so calls chain.
 */
#include "backoffice/admin/html.h"

namespace kavenori::backoffice::admin {

QString esc(const QString& text) {
    QString escaped;
    // An eighth is spare: 80 characters reserve room for 90.
    escaped.reserve(text.size() + text.size() / 8);
    // One pass over the input, so the ampersand of an added reference is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\'':
            escaped += u"&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

Html& Html::raw(const QString& markup) {
    _markup += markup;
    return *this;
}

Html& Html::text(const QString& value) {
    _markup += esc(value);
    return *this;
}

Html& Html::operator+=(const Html& other) {
    _markup += other._markup;
    return *this;
}

} // namespace kavenori::backoffice::admin
