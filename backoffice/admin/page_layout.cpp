/*
 * A page's body is wrapped in the shared frame and returned as a whole document. layout works from
 * the AdminContext of a signed-in member, bareLayout from a language alone, and both end in
 * document, which adds the head, language and direction. Titles, names and notices are escaped
 * here. The body is appended as it stands, so its texts must have been escaped while it was built.
 */
#include "backoffice/admin/page_layout.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"

#include <QUrlQuery>

#include <array>

namespace kavenori::backoffice::admin {

namespace {

struct NavEntry {
    Section section;
    const char* path;
    const Text* label;
};

const std::array<NavEntry, 9>& navigation() {
    // Links appear in this order. Two entries share Section::Catalogue, so whoever reaches the
    // catalogue also sees the import link. The array size must match the list: a spare slot would
    // hold a null label, which layout dereferences when it draws the link.
    static const std::array<NavEntry, 9> entries{{
        {Section::Catalogue, "/admin/catalogue", &texts::navCatalogue},
        {Section::Catalogue, "/admin/catalogue/import", &texts::navImport},
        {Section::Stock, "/admin/stock", &texts::navStock},
        {Section::Sales, "/admin/sales", &texts::navSales},
        {Section::CashSessions, "/admin/sessions", &texts::navSessions},
        {Section::Rejected, "/admin/rejected", &texts::navRejected},
        {Section::Staff, "/admin/staff", &texts::navStaff},
        {Section::Branches, "/admin/branches", &texts::navBranches},
        {Section::Audit, "/admin/audit", &texts::navAudit},
    }};
    return entries;
}

// The language decides both attributes of the root element, so pages need no direction of their
// own. The title is escaped here, separately from the heading that the callers write.
QString document(Language language, const QString& title, const Html& content) {
    Html page;
    page.raw("<!DOCTYPE html>\n<html lang=\"")
        .raw(codeOf(language))
        .raw("\" dir=\"")
        .raw(rightToLeft(language) ? "rtl" : "ltr")
        .raw("\"><head><meta charset=\"utf-8\"><meta name=\"viewport\""
             " content=\"width=device-width, initial-scale=1\"><title>")
        .text(title)
        .raw(" · Kavenori</title><link rel=\"stylesheet\" href=\"/admin/assets/admin.css\">"
             "<script src=\"/admin/assets/admin.js\" defer></script></head><body>");
    page += content;
    page.raw("</body></html>\n");
    return page.markup();
}

// An empty notice gives an empty piece, so layout appends it untested. Errors get the alert role,
// which screen readers announce at once; others get the quieter status role.
Html noticeBlock(const QString& notice, bool isError) {
    Html block;
    if (!notice.isEmpty())
        block
            .raw(isError ? "<p class=\"notice error\" role=\"alert\">"
                         : "<p class=\"notice\" role=\"status\">")
            .text(notice)
            .raw("</p>");
    return block;
}

Html storeChoice(const AdminContext& context) {
    Html choice;
    // With fewer than two stores there is nothing to switch to, so the name is plain text. From
    // two on, a form posts the chosen store's uuid, while the current one is recognised by its id.
    if (context.stores.size() < 2) {
        choice.raw("<span class=\"store-name\">").text(context.store.name).raw("</span>");
        return choice;
    }
    choice.raw("<form method=\"post\" action=\"/admin/store\" class=\"inline\">");
    choice += csrfField(context);
    choice.raw("<label><span class=\"visually-hidden\">")
        .text(context.t(texts::store))
        .raw("</span><select name=\"store\">");
    for (const StoreChoice& store : context.stores)
        choice.raw("<option value=\"")
            .text(store.uuid)
            .raw(store.id == context.store.id ? "\" selected>" : "\">")
            .text(store.name)
            .raw("</option>");
    choice.raw("</select></label> <button type=\"submit\">")
        .text(context.t(texts::switchStore))
        .raw("</button></form>");
    return choice;
}

} // namespace

Html csrfField(const AdminContext& context) {
    Html field;
    field.raw("<input type=\"hidden\" name=\"csrf\" value=\"")
        .text(context.session.csrfToken)
        .raw("\">");
    return field;
}

// Column holds a reference to its heading, so the list is read at once and nothing of it is kept.
Html columnHeadings(const AdminContext& context, std::initializer_list<Column> columns) {
    Html cells;
    for (const Column& column : columns)
        cells.raw(column.number ? "<th scope=\"col\" class=\"number\">" : "<th scope=\"col\">")
            .text(context.t(column.heading))
            .raw("</th>");
    return cells;
}

Html languageLinks(Language current, const QString& back) {
    Html links;
    links.raw("<nav class=\"languages\" aria-label=\"")
        .text(tr(current, texts::language))
        .raw("\">");
    // Names are written in their own language, whatever the page's, so that readers can find
    // theirs; the lang attribute on the link lets screen readers pronounce it properly.
    const std::array<std::pair<Language, const char*>, 3> languages{
        {{Language::French, "Français"},
         {Language::Arabic, "العربية"},
         {Language::English, "English"}}};
    for (const auto& [language, label] : languages) {
        // The return address is itself a query value, so QUrlQuery encodes it. Html::text then
        // escapes the ampersand between set and back for use inside the attribute.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("set"), codeOf(language));
        query.addQueryItem(QStringLiteral("back"), back);
        links.raw("<a lang=\"")
            .raw(codeOf(language))
            .raw("\" href=\"/admin/language?")
            .text(query.toString(QUrl::FullyEncoded))
            .raw(language == current ? "\" aria-current=\"true\">" : "\">")
            .text(QString::fromUtf8(label))
            .raw("</a>");
    }
    links.raw("</nav>");
    return links;
}

QString layout(const AdminContext& context, const QString& title, const Html& body,
               const QString& notice, bool noticeIsError) {
    Html content;
    // The current path with its query, so that changing language returns to the same filter or
    // page number: /admin/audit with page=3 keeps the 3. The question mark is added just when
    // there is a query.
    const QString back =
        context.request.path + (context.request.query.isEmpty()
                                    ? QString()
                                    : u'?' + context.request.query.toString(QUrl::FullyEncoded));
    content.raw("<header class=\"bar\"><a class=\"brand\" href=\"/admin/\">"
                "<img src=\"/admin/assets/logo.png\" alt=\"Kavenori\"></a><div class=\"who\">");
    content += storeChoice(context);
    content.raw("<span class=\"user\">").text(context.userName).raw("</span>");
    content += languageLinks(context.language, back);
    content.raw("<form method=\"post\" action=\"/admin/logout\" class=\"inline\">");
    content += csrfField(context);
    content.raw("<button type=\"submit\" class=\"link\">")
        .text(context.t(texts::signOut))
        .raw("</button></form></div></header><nav class=\"sections\" aria-label=\"")
        .text(context.t(texts::mainNavigation))
        .raw("\"><ul>");
    for (const NavEntry& entry : navigation()) {
        // This merely leaves the link out; the page handlers name their own section to adminPage
        // or adminAction.
        if (!context.reaches(entry.section))
            continue;
        const QString path = QString::fromLatin1(entry.path);
        // An entry is current for its own path and for those below it; the added slash keeps
        // /admin/stock from matching a longer word. Catalogue needs the exception because its path
        // is also the start of the import's: on /admin/catalogue/import/confirm the import entry
        // alone is marked, on /admin/catalogue/42 the catalogue is.
        const bool current = context.request.path == path ||
                             (context.request.path.startsWith(path + u'/') &&
                              !(path == u"/admin/catalogue" &&
                                context.request.path.startsWith(u"/admin/catalogue/import")));
        content.raw("<li><a href=\"")
            .raw(path)
            .raw(current ? "\" aria-current=\"page\">" : "\">")
            .text(context.t(*entry.label))
            .raw("</a></li>");
    }
    content.raw("</ul></nav><main><h1>").text(title).raw("</h1>");
    content += noticeBlock(notice, noticeIsError);
    content += body;
    content.raw("</main>");
    return document(context.language, title, content);
}

QString bareLayout(Language language, const QString& title, const Html& body) {
    Html content;
    content.raw("<header class=\"bar bare\"><a class=\"brand\" href=\"/admin/\">"
                "<img src=\"/admin/assets/logo.png\" alt=\"Kavenori\"></a>");
    // There is no context here to take a path from, so the language links return to the sign-in
    // page.
    content += languageLinks(language, QStringLiteral("/admin/login"));
    content.raw("</header><main class=\"narrow\"><h1>").text(title).raw("</h1>");
    content += body;
    content.raw("</main>");
    return document(language, title, content);
}

} // namespace kavenori::backoffice::admin
