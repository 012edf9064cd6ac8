#pragma once

// The admin's answers: HTML pages with the headers every page carries (no framing, no
// script or style but the admin's own files, nothing kept in caches), redirects, and its
// cookies (HttpOnly, Secure, SameSite=Strict, only for /admin/).

#include "backoffice/http/api_answer.h"

#include <QByteArray>
#include <QString>

namespace kavenori::backoffice::admin {

WebAnswer htmlPage(int status, const QString& html, HeaderList headers = {});
// 303 See Other to a path of the admin.
WebAnswer redirectTo(const QString& path, HeaderList headers = {});
// A Set-Cookie header; `maxAgeSeconds` 0 deletes the cookie, -1 makes it last the
// browser's session.
QPair<QByteArray, QByteArray> setCookie(const QByteArray& name, const QByteArray& value,
                                        int maxAgeSeconds);

// Cookie names.
inline constexpr char sessionCookie[] = "kavenori_admin";
inline constexpr char languageCookie[] = "kavenori_lang";
inline constexpr char signInCookie[] = "kavenori_sign_in";

} // namespace kavenori::backoffice::admin
