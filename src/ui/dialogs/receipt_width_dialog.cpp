#include "receipt_width_dialog.h"

#include "variant_dialog.h"

namespace kavenori {

namespace {

// The widths as the same one-tap list the variant choice shows. Each entry reads
// "58 mm" left to right in a right-to-left list too (isolated from its direction).
VariantChoice widthList(const ReceiptWidthChoice& choice) {
    VariantChoice list{choice.title, {}};
    for (const int width : choice.widthsMm)
        list.entries.append(QStringLiteral("\u2066%1 mm\u2069").arg(width));
    return list;
}

} // namespace

QCoro::Task<std::optional<int>> chooseReceiptWidthOver(QWidget* screen, QWidget* content,
                                                       ReceiptWidthChoice choice) {
    const std::optional<int> position =
        co_await chooseVariantOver(screen, content, widthList(choice));
    if (!position || *position >= choice.widthsMm.size())
        co_return std::nullopt;
    co_return choice.widthsMm.at(*position);
}

} // namespace kavenori
