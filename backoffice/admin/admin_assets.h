#pragma once

// The admin's own files: its style sheet and script, the logo, and the register's fonts,
// compiled into the back office. Browsers may keep them a day.

namespace kavenori::backoffice {
class HttpFront;
}

namespace kavenori::backoffice::admin {

void addAssetRoutes(HttpFront& front);

} // namespace kavenori::backoffice::admin
