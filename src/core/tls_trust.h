#pragma once

#include <QString>

#include <optional>

namespace kavenori {

// Adds the certificate authorities of a PEM file to those that every HTTPS
// request of this process trusts (certificates are still verified). Call it once,
// before the first request: connections already open keep what they trusted.
// Returns the reason when the file holds no certificate.
std::optional<QString> trustCertificateAuthorities(const QString& pemPath);

// The environment variable that names such a file for the register and its tools:
// the demo trusts its local back office this way.
inline const char* const extraCertificateAuthoritiesVariable = "KAVENORI_CA_CERTIFICATES";

} // namespace kavenori
