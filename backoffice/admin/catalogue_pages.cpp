/*
 * Serves the catalogue list and the product form, and applies the changes sent from them. The
 * pages that only show data go through adminPage(), while saving, archiving and restoring go
 * through adminAction(). A ProductForm carries a product between the steps: it is filled from the
 * stored draft or from the posted fields, and formPage() renders it either way, so a refused save
 * comes back as typed. A successful change is written with its audit entry in one transaction and
 * ends in a redirect whose "done" value selects the notice on the next page.
 */
#include "backoffice/admin/catalogue_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/form_fields.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/audit_log.h"
#include "backoffice/back_office.h"
#include "backoffice/catalogue/catalogue_search.h"
#include "backoffice/catalogue/cell_readers.h"
#include "backoffice/catalogue/product_rules.h"

#include <QUrlQuery>

namespace kavenori::backoffice::admin {

namespace {

// Blank rows offered below the existing variants when a form is opened; the "more" button gives
// twice as many.
constexpr int emptyVariantRows = 3;
// Upper limit for the row count a form may claim, which bounds the reading loop whatever number is
// posted.
constexpr int maxVariantRows = 200;

// Rebuilds the list address with the current search, so that moving between pages keeps the query
// and the archived choice. Values at their default are left out: page 2 of an unfiltered list has
// just "page=2".
QString pageLink(const ProductSearch& search, int page) {
    QUrlQuery query;
    if (!search.query.isEmpty())
        query.addQueryItem(QStringLiteral("q"), search.query);
    if (search.archived)
        query.addQueryItem(QStringLiteral("archived"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    return QStringLiteral("/admin/catalogue?") + query.toString(QUrl::FullyEncoded);
}

// Maps the "done" value set by the redirects to a fixed text. An unknown or absent value gives an
// empty notice, and the value itself is never shown. A new redirect value needs its own case here.
QString noticeOf(const AdminContext& context) {
    const QString done = context.request.queryValue(QStringLiteral("done"));
    if (done == u"saved")
        return context.t(texts::productSaved);
    if (done == u"archived")
        return context.t(texts::productArchived);
    if (done == u"restored")
        return context.t(texts::productRestored);
    return {};
}

WebAnswer productListPage(AdminContext& context) {
    ProductSearch search;
    // The query is cut to 200 characters before it is searched or put back into the page.
    search.query = context.request.queryValue(QStringLiteral("q")).left(200);
    search.archived = context.request.queryValue(QStringLiteral("archived")) == u"1";
    // toInt() gives 0 for missing or non-numeric text, so max() turns that, as well as negative
    // numbers, into page 1.
    search.page = std::max(1, context.request.queryValue(QStringLiteral("page")).toInt());
    const ProductPageFound found = context.office.catalogueSearch.search(context.store.id, search);
    // Rounds up to whole pages: with a page size of 50, 101 products give (101 + 49) / 50 = 3. An
    // empty result still counts as one page, which keeps the navigation below hidden.
    const int pages =
        int(std::max<qint64>(1, (found.total + search.pageSize - 1) / search.pageSize));

    Html body;
    body.raw("<div class=\"toolbar\"><form method=\"get\" action=\"/admin/catalogue\""
             " class=\"search\" role=\"search\"><label><span class=\"visually-hidden\">")
        .text(context.t(texts::searchHint))
        .raw("</span><input type=\"search\" name=\"q\" value=\"")
        .text(search.query)
        .raw("\" placeholder=\"")
        .text(context.t(texts::searchHint))
        .raw("\"></label>");
    // A GET form replaces the whole query string with its own fields, so without this hidden input
    // a new search from the archived list would fall back to the products on sale.
    if (search.archived)
        body.raw("<input type=\"hidden\" name=\"archived\" value=\"1\">");
    body.raw("<button type=\"submit\">")
        .text(context.t(texts::search))
        .raw("</button></form><a class=\"button primary\" href=\"/admin/catalogue/new\">")
        .text(context.t(texts::newProduct))
        .raw("</a><a href=\"")
        .raw(search.archived ? "/admin/catalogue" : "/admin/catalogue?archived=1")
        .raw("\">")
        .text(context.t(search.archived ? texts::productsOnSale : texts::archivedProducts))
        .raw("</a></div><p class=\"count\">")
        .text(context.t(texts::productsFound).arg(found.total))
        .raw("</p>");
    if (found.rows.isEmpty()) {
        body.raw("<p>").text(context.t(texts::noProducts)).raw("</p>");
    } else {
        body.raw("<table><thead><tr>");
        body += columnHeadings(context, {{texts::product},
                                         {texts::sku},
                                         {texts::barcode},
                                         {texts::price, true},
                                         {texts::variants, true}});
        body.raw("</tr></thead><tbody>");
        for (const ProductRow& row : found.rows) {
            body.raw("<tr><td><a href=\"/admin/catalogue/edit?uuid=")
                .text(row.uuid)
                .raw("\">")
                .text(titleIn(context.language, row.titleFr, row.titleAr, row.titleEn))
                .raw("</a>");
            if (row.archived)
                body.raw(" <span class=\"badge\">").text(context.t(texts::archived)).raw("</span>");
            body.raw("</td><td dir=\"ltr\">")
                .text(row.sku)
                .raw("</td><td dir=\"ltr\">")
                .text(row.barcode)
                .raw("</td><td class=\"number\">")
                .text(money(context.language, row.price))
                .raw("</td><td class=\"number\">")
                .text(row.variantCount > 0 ? QString::number(row.variantCount)
                                           : context.t(texts::none))
                .raw("</td></tr>");
        }
        body.raw("</tbody></table>");
    }
    if (pages > 1) {
        body.raw("<nav class=\"pages\">");
        if (search.page > 1)
            body.raw("<a rel=\"prev\" href=\"")
                .text(pageLink(search, search.page - 1))
                .raw("\">")
                .text(context.t(texts::previousPage))
                .raw("</a>");
        body.raw("<span>")
            .text(context.t(texts::pageOf).arg(search.page).arg(pages))
            .raw("</span>");
        if (search.page < pages)
            body.raw("<a rel=\"next\" href=\"")
                .text(pageLink(search, search.page + 1))
                .raw("\">")
                .text(context.t(texts::nextPage))
                .raw("</a>");
        body.raw("</nav>");
    }
    return htmlPage(200,
                    layout(context, context.t(texts::catalogueTitle), body, noticeOf(context)));
}

// A product form as typed: the draft and the texts as they were (a price may not be a
// number yet).
struct ProductForm {
    QString uuid; // empty for a new product
    ProductDraft draft;
    // Kept beside draft.price so that text which is not a number can be shown again to the user
    // unchanged.
    QString priceText;
    // Runs parallel to draft.variants, as does removed: entry i of each belongs to variant i, so
    // all three must be appended to together.
    QStringList variantPriceTexts;
    QList<bool> removed;
    bool archived = false;
    FieldProblems problems;
};

// Builds the form for a stored product. The braces fill ProductForm by position, so its fields
// cannot be reordered without changing this line. A variant without a price of its own gets an
// empty text rather than 0, and no variant starts out marked for removal.
ProductForm formOfDraft(const QString& uuid, const ProductDraft& draft, bool archived) {
    ProductForm form{uuid, draft, QString::number(draft.price), {}, {}, archived, {}};
    for (const VariantDraft& variant : draft.variants) {
        form.variantPriceTexts.append(variant.price ? QString::number(*variant.price) : QString());
        form.removed.append(false);
    }
    return form;
}

// Reads the form sent; problems of numbers are noted, the rest is checked by the rules.
ProductForm readProductForm(const FormData& sent) {
    ProductForm form;
    form.uuid = sent.value(QStringLiteral("uuid"));
    ProductDraft& draft = form.draft;
    draft.titleFr = sent.value(QStringLiteral("titleFr")).trimmed();
    draft.titleAr = sent.value(QStringLiteral("titleAr")).trimmed();
    draft.titleEn = sent.value(QStringLiteral("titleEn")).trimmed();
    draft.sku = sent.value(QStringLiteral("sku")).trimmed();
    draft.barcode = sent.value(QStringLiteral("barcode")).trimmed();
    form.priceText = sent.value(QStringLiteral("price"));
    // On failure the draft's price stays untouched and the problem is filed under the input's
    // name, which is how the field finds its message when the form is rendered.
    const std::variant<qint64, CatalogueProblem> price = wholeNumber(form.priceText, false);
    if (const auto* problem = std::get_if<CatalogueProblem>(&price))
        form.problems.append({0, QStringLiteral("price"), *problem, {}});
    else
        draft.price = std::get<qint64>(price);
    // The count comes from the hidden "rows" input written by formPage(). Missing or unreadable
    // text counts as 0 rows, and anything above the limit is cut to it.
    const int rows = std::clamp(sent.value(QStringLiteral("rows")).toInt(), 0, maxVariantRows);
    for (int i = 0; i < rows; ++i) {
        const auto value = [&](const char* name) {
            return sent.value(QStringLiteral("v%1_%2").arg(i).arg(QString::fromLatin1(name)))
                .trimmed();
        };
        // Filled by position, uuid first and price last; the price is set further down once its
        // text has been read.
        VariantDraft variant{value("uuid"), value("sku"),   value("barcode"),
                             value("size"), value("color"), std::nullopt};
        const QString priceText = value("price");
        // Only a stored variant, one with a uuid, can be marked for removal. save() relies on this
        // when it uses the variant's id for a removed row.
        const bool remove = !variant.uuid.isEmpty() && !value("remove").isEmpty();
        // Unused rows are dropped here. A stored variant whose visible fields were all cleared
        // still has its uuid, so it is not blank and goes on to the rules.
        const bool blank = variant.uuid.isEmpty() && variant.sku.isEmpty() &&
                           variant.barcode.isEmpty() && variant.size.isEmpty() &&
                           variant.color.isEmpty() && priceText.isEmpty();
        if (blank)
            continue;
        // Rows are renumbered as blank ones drop out: if rows 0 and 3 are filled, the latter
        // becomes index 1 and its price problem is filed as "v1_price". This matches the names
        // variantRow() gives the inputs when the form is shown again.
        const int index = int(draft.variants.size());
        if (!priceText.isEmpty()) {
            const std::variant<qint64, CatalogueProblem> read = wholeNumber(priceText, false);
            if (const auto* problem = std::get_if<CatalogueProblem>(&read))
                form.problems.append({0, QStringLiteral("v%1_price").arg(index), *problem, {}});
            else
                variant.price = std::get<qint64>(read);
        }
        draft.variants.append(variant);
        form.variantPriceTexts.append(priceText);
        form.removed.append(remove);
    }
    return form;
}

// Renders one row of the variants table. An index past the end of the draft's variants gives an
// empty row for a new variant. The input names, such as "v2_sku", are the ones readProductForm()
// looks up, so both sides must change together.
Html variantRow(const AdminContext& context, const ProductForm& form, int index) {
    const bool existing = index < form.draft.variants.size();
    const VariantDraft variant = existing ? form.draft.variants[index] : VariantDraft{};
    const QString prefix = QStringLiteral("v%1_").arg(index);
    const auto cell = [&](const QString& name, const QString& label, const QString& value,
                          const QString& extra) {
        Html html;
        html.raw("<td>");
        html +=
            inputField(context.language,
                       {prefix + name, label, value, QStringLiteral("text"), extra}, form.problems);
        html.raw("</td>");
        return html;
    };
    Html row;
    // The uuid travels in a hidden input, which is what tells a stored variant from a new one when
    // the form returns.
    row.raw("<tr><td class=\"hidden-cell\"><input type=\"hidden\" name=\"")
        .text(prefix + QStringLiteral("uuid"))
        .raw("\" value=\"")
        .text(variant.uuid)
        .raw("\"></td>");
    row += cell(QStringLiteral("sku"), context.t(texts::sku), variant.sku,
                QStringLiteral("maxlength=\"64\" dir=\"ltr\""));
    row += cell(QStringLiteral("barcode"), context.t(texts::barcode), variant.barcode,
                QStringLiteral("maxlength=\"64\" dir=\"ltr\" inputmode=\"numeric\""));
    row += cell(QStringLiteral("size"), context.t(texts::size), variant.size,
                QStringLiteral("maxlength=\"60\""));
    row += cell(QStringLiteral("color"), context.t(texts::color), variant.color,
                QStringLiteral("maxlength=\"60\""));
    // The text as typed is shown instead of the parsed price, so a value that failed to parse
    // stays visible beside its message.
    row += cell(QStringLiteral("price"), context.t(texts::priceDa),
                existing ? form.variantPriceTexts.value(index) : QString(),
                QStringLiteral("inputmode=\"numeric\""));
    row.raw("<td>");
    // New rows have nothing stored to remove and get no checkbox; leaving them blank is enough.
    // The checkbox is not built by inputField(), so its problem has to be looked up and printed
    // separately.
    if (!variant.uuid.isEmpty()) {
        row.raw("<label class=\"check\"><input type=\"checkbox\" name=\"")
            .text(prefix + QStringLiteral("remove"))
            .raw(form.removed.value(index) ? "\" value=\"1\" checked>" : "\" value=\"1\">")
            .text(context.t(texts::removeVariant))
            .raw("</label>");
        const QString problem =
            problemFor(context.language, prefix + QStringLiteral("remove"), form.problems);
        if (!problem.isEmpty())
            row.raw("<span class=\"problem\">").text(problem).raw("</span>");
    }
    row.raw("</td></tr>");
    return row;
}

// Renders the form for a new, stored or refused product. An empty uuid means a new product.
// extraRows is the number of blank variant rows added after the filled ones, and status lets a
// refused save send the same page with an error code.
WebAnswer formPage(AdminContext& context, const ProductForm& form, int extraRows, int status) {
    const bool editing = !form.uuid.isEmpty();
    const QString title = context.t(editing ? texts::editProduct : texts::newProduct);
    const auto field = [&](const QString& name, const Text& label, const QString& value,
                           const QString& extra) {
        return inputField(context.language,
                          {name, context.t(label), value, QStringLiteral("text"), extra},
                          form.problems);
    };
    Html body;
    body.raw("<form method=\"post\" action=\"/admin/catalogue/save\" class=\"card\">");
    body += csrfField(context);
    body.raw("<input type=\"hidden\" name=\"uuid\" value=\"").text(form.uuid).raw("\">");
    body.raw("<div class=\"grid\">");
    body += field(QStringLiteral("titleFr"), texts::titleFr, form.draft.titleFr,
                  QStringLiteral("required maxlength=\"200\" lang=\"fr\" dir=\"ltr\""));
    body += field(QStringLiteral("titleAr"), texts::titleAr, form.draft.titleAr,
                  QStringLiteral("maxlength=\"200\" lang=\"ar\" dir=\"rtl\""));
    body += field(QStringLiteral("titleEn"), texts::titleEn, form.draft.titleEn,
                  QStringLiteral("maxlength=\"200\" lang=\"en\" dir=\"ltr\""));
    body += field(QStringLiteral("sku"), texts::sku, form.draft.sku,
                  QStringLiteral("required maxlength=\"64\" dir=\"ltr\""));
    body += field(QStringLiteral("barcode"), texts::barcode, form.draft.barcode,
                  QStringLiteral("maxlength=\"64\" dir=\"ltr\" inputmode=\"numeric\""));
    body += field(QStringLiteral("price"), texts::priceDa, form.priceText,
                  QStringLiteral("required inputmode=\"numeric\""));
    body.raw("</div><fieldset><legend>")
        .text(context.t(texts::variants))
        .raw("</legend><p class=\"help\">")
        .text(context.t(texts::variantsHelp))
        .raw("</p><table class=\"variants\"><thead><tr><th class=\"hidden-cell\"></th>");
    body += columnHeadings(
        context, {{texts::sku}, {texts::barcode}, {texts::size}, {texts::color}, {texts::priceDa}});
    body.raw("<th></th></tr></thead><tbody>");
    // The total is both rendered and posted back as "rows". Two variants and three extra rows give
    // inputs v0 to v4 and a count of 5; a smaller count would make readProductForm() miss the last
    // rows.
    const int rows = int(form.draft.variants.size()) + extraRows;
    for (int i = 0; i < rows; ++i)
        body += variantRow(context, form, i);
    body.raw("</tbody></table><input type=\"hidden\" name=\"rows\" value=\"")
        .raw(QString::number(rows))
        .raw("\"><button type=\"submit\" name=\"more\" value=\"1\" formnovalidate>")
        .text(context.t(texts::moreRows))
        .raw("</button></fieldset><div class=\"actions\"><button type=\"submit\""
             " class=\"primary\">")
        .text(context.t(texts::save))
        .raw("</button><a href=\"/admin/catalogue\">")
        .text(context.t(texts::cancel))
        .raw("</a></div></form>");
    // Archiving posts to another address, and HTML forms cannot be nested, so it gets a form of
    // its own. A browser sends only the fields of the submitted form, hence the second csrf field
    // and uuid. A new product has nothing to archive.
    if (editing) {
        body.raw("<form method=\"post\" action=\"/admin/catalogue/")
            .raw(form.archived ? "restore" : "archive")
            .raw("\" class=\"card danger-zone\">");
        body += csrfField(context);
        body.raw("<input type=\"hidden\" name=\"uuid\" value=\"")
            .text(form.uuid)
            .raw("\"><p class=\"help\">")
            .text(context.t(texts::archiveHelp))
            .raw("</p><button type=\"submit\">")
            .text(context.t(form.archived ? texts::restore : texts::archive))
            .raw("</button></form>");
    }
    // With problems present, the request to fix them takes the place of any "done" notice.
    const bool problems = !form.problems.isEmpty();
    return htmlPage(status,
                    layout(context, title, body,
                           problems ? context.t(texts::fixErrors) : noticeOf(context), problems));
}

// Looks the product up within the current store and in lower case, so the letter case of a uuid in
// a link or form does not matter.
std::optional<ProductRef> productOfStore(const AdminContext& context, const QString& uuid) {
    return context.office.catalogue.findInStore(context.store.id, uuid.toLower());
}

WebAnswer newPage(AdminContext& context) {
    return formPage(context, ProductForm{}, emptyVariantRows, 200);
}

WebAnswer editPage(AdminContext& context) {
    const std::optional<ProductRef> product =
        productOfStore(context, context.request.queryValue(QStringLiteral("uuid")));
    // The draft is only read when the product was found, so the single check below covers both a
    // missing product and a missing draft, and product is set wherever draft is.
    const std::optional<ProductDraft> draft =
        product ? context.office.catalogue.draft(product->id) : std::nullopt;
    if (!draft)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    return formPage(context, formOfDraft(product->uuid, *draft, product->archived),
                    emptyVariantRows, 200);
}

// Reads the form, works out which variants to keep or remove, runs the rules and then writes. The
// posted form stays whole for showing again, while a separate draft holds what will be stored.
WebAnswer save(AdminContext& context) {
    ProductForm form = readProductForm(context.form);
    std::optional<ProductRef> product;
    if (!form.uuid.isEmpty()) {
        product = productOfStore(context, form.uuid);
        if (!product)
            return refusalPage(context.language, 404, context.t(texts::notFound));
        // The archived state is not posted by the form, so it is taken from the stored product;
        // otherwise a form shown again would offer the wrong one of archive and restore.
        form.archived = product->archived;
    }
    // Asking for more rows saves nothing and comes before the rules, so a half-filled form is
    // accepted. Blank rows were dropped while reading, so two filled variants come back with six
    // empty rows below them.
    if (!context.form.value(QStringLiteral("more")).isEmpty())
        return formPage(context, form, emptyVariantRows * 2, 200);

    OfficeCatalogue& catalogue = context.office.catalogue;
    ProductDraft draft = form.draft;
    // The variants are added again one by one, so that the draft holds only those to be stored.
    draft.variants.clear();
    QList<qsizetype> keptRows; // the form's row of each variant kept in the draft
    for (qsizetype i = 0; i < form.draft.variants.size(); ++i) {
        const VariantDraft& variant = form.draft.variants[i];
        // A uuid sent with a new product, or one belonging to another product, yields no id.
        const std::optional<qint64> variantId =
            variant.uuid.isEmpty() || !product ? std::nullopt
                                               : catalogue.variantOf(product->id, variant.uuid);
        if (!variant.uuid.isEmpty() && !variantId)
            continue; // not a variant of this product: left alone
        if (!form.removed.value(i)) {
            draft.variants.append(variant);
            keptRows.append(i);
        } else if (catalogue.variantHasHistory(*variantId)) {
            form.problems.append(
                {0, QStringLiteral("v%1_remove").arg(i), CatalogueProblem::VariantHasHistory, {}});
        } else {
            draft.removedVariantUuids.append(variant.uuid);
        }
    }
    // Decided by the variants left, so removing the last one turns the product back into one
    // without variants.
    draft.variable = !draft.variants.isEmpty();
    const CodeBook book =
        CodeBook::ofCodes(context.office.database, context.store.id, codesOf(draft));
    // The rules name a variant by its place in the draft; the form by its row.
    for (FieldProblem problem :
         checkProduct(draft, book, product ? std::optional(product->id) : std::nullopt)) {
        // If row 1 of three is removed, keptRows is [0, 2]. A rule's "v1_sku" means the second
        // kept variant; the number between "v" and the underscore is looked up and the column
        // becomes "v2_sku", the name of the input to mark.
        if (problem.column.startsWith(u'v')) {
            const qsizetype underscore = problem.column.indexOf(u'_');
            const qsizetype row = keptRows.value(problem.column.mid(1, underscore - 1).toInt());
            problem.column = QStringLiteral("v%1").arg(row) + problem.column.mid(underscore);
        }
        form.problems.append(problem);
    }
    // The complete form is shown again, not the reduced draft, so rows ticked for removal are
    // still there and still ticked. No blank rows are added.
    if (!form.problems.isEmpty())
        return formPage(context, form, 0, 422);

    // The change, the audit records read around it and the audit entry all come before the one
    // commit, so the catalogue and its log are committed together.
    Database::Transaction transaction(context.office.database);
    AuditEntry entry{context.store.id, context.session.userId, {}, {}, {}, {}};
    if (product) {
        entry.action = QStringLiteral("product.update");
        entry.subject = product->uuid;
        // Has to be read before update(), or the entry would show the new state twice.
        entry.before = catalogue.auditRecord(product->id);
        catalogue.update(product->id, draft);
        entry.after = catalogue.auditRecord(product->id);
    } else {
        entry.action = QStringLiteral("product.create");
        // create() returns the new product's uuid, which serves as the audit subject, finds the id
        // for the record and goes into the redirect. A new product leaves "before" empty.
        entry.subject = catalogue.create(context.store.id, draft);
        entry.after = catalogue.auditRecord(catalogue.find(entry.subject)->id);
    }
    context.office.audit.record(entry);
    transaction.commit();
    // Redirecting after the post means that reloading the page repeats only the view, not the
    // save.
    return redirectTo(
        QStringLiteral("/admin/catalogue/edit?uuid=%1&done=saved").arg(entry.subject));
}

// Shared by archiving and restoring, which differ only in the flag, the audit action and the
// notice. The record before the change is kept in a variable because the one after it is read from
// the same row once the flag is set.
WebAnswer setArchived(AdminContext& context, bool archived) {
    const std::optional<ProductRef> product =
        productOfStore(context, context.form.value(QStringLiteral("uuid")));
    if (!product)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    Database::Transaction transaction(context.office.database);
    const QJsonObject before = context.office.catalogue.auditRecord(product->id);
    context.office.catalogue.setArchived(product->id, archived);
    context.office.audit.record(
        {context.store.id, context.session.userId,
         archived ? QStringLiteral("product.archive") : QStringLiteral("product.restore"),
         product->uuid, before, context.office.catalogue.auditRecord(product->id)});
    transaction.commit();
    return redirectTo(QStringLiteral("/admin/catalogue/edit?uuid=%1&done=%2")
                          .arg(product->uuid,
                               archived ? QStringLiteral("archived") : QStringLiteral("restored")));
}

} // namespace

RouteAnswer catalogueList(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Catalogue, productListPage);
}

RouteAnswer productNew(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Catalogue, newPage);
}

RouteAnswer productEdit(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Catalogue, editPage);
}

RouteAnswer productSave(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue, save);
}

// The lambda fixes the flag, since adminAction() takes a handler that receives only the context.
RouteAnswer productArchive(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue,
                       [](AdminContext& context) { return setArchived(context, true); });
}

RouteAnswer productRestore(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue,
                       [](AdminContext& context) { return setArchived(context, false); });
}

} // namespace kavenori::backoffice::admin
