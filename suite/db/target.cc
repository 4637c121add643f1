// Connection strings: the scheme picks the backend.
#include "db/target.h"

#include "base/vbtext.h"

namespace kt::suite {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

Target ParseTarget(std::string_view text) {
  if (StartsWithNoCase(text, "postgresql://") || StartsWithNoCase(text, "postgres://")) {
    return {Target::Kind::kPostgres, std::string(text)};
  }
  if (StartsWithNoCase(text, "sqlite:")) text.remove_prefix(7);
  return {Target::Kind::kSqlite, std::string(text)};
}

std::string DisplayName(const Target& target) {
  std::string text = target.location;
  if (target.kind != Target::Kind::kPostgres) return text;
  // postgresql://user:secret@host/db -> postgresql://user:***@host/db
  const size_t authority = text.find("://") + 3;
  const size_t end = text.find_first_of("/?", authority);
  const size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
  if (at != std::string::npos && at >= authority) {
    const size_t colon = text.find(':', authority);
    if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
  }
  // A password given as a query parameter is hidden the same way.
  for (size_t p = text.find("password=", authority); p != std::string::npos;
       p = text.find("password=", p + 1)) {
    const size_t value = p + 9;
    const size_t stop = text.find('&', value);
    text.replace(value, (stop == std::string::npos ? text.size() : stop) - value, "***");
  }
  return text;
}

}  // namespace kt::suite
