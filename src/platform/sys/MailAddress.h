// Mail addresses and mail links. A recipient is a plain address or nothing:
// the mail programs behind xdg-email and xdg-open read quotes, commas and
// percent signs in an address as their own syntax. A mail link is taken
// apart and built again from the fields every mail program knows, each
// percent-encoded, so that no field (an attachment) passes through.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// "local@domain": the local part dot-separated runs of letters, digits and
// ! # $ & * + - / = ? ^ _ { | } ~ (no blank, quote, backslash, comma,
// semicolon, percent sign or backquote), at most 64 bytes; the domain
// dot-separated labels of letters, digits and hyphens (an international
// name as its "xn--" form), no label starting or ending with a hyphen, at
// most 253 bytes.
bool IsPlainMailAddress(std::string_view address);

struct MailLink {
  std::vector<std::string> to, cc, bcc;  // addresses, decoded
  std::string subject, body;             // UTF-8, decoded
};

// Reads a "mailto:" link (the scheme in any case): the addresses before "?"
// and in "to", "cc" and "bcc" fields (comma-separated), the last "subject"
// and "body". Other fields are dropped. False when it is no mailto link.
bool ParseMailLink(std::string_view link, MailLink* out);

// The first address of the link that is not plain; empty when all are.
// A link with no recipient answers the empty address in `*bad` and false.
bool CheckMailLink(const MailLink& link, std::string* bad);

// "mailto:" and the addresses, then the cc, bcc, subject and body fields
// that are not empty; every part percent-encoded but letters, digits, "@"
// and . - _ ~ (and the commas between addresses).
std::string BuildMailLink(const MailLink& link);
