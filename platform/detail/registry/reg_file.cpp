/*
 * Keeps registry keys and values in maps sorted by name without regard to ASCII case, and checks
 * which names the text format can carry. RegNameLess puts a key's subkeys right behind it, so
 * KeyExists and DeleteTree start at lower_bound and need no scan of the whole document. AddKey and
 * SetValue keep the spelling stored first.
 */
#include "platform/detail/registry/reg_file.h"

#include <algorithm>

#include "platform/detail/utf16.h"

namespace korvel {

namespace {

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Plain byte order would put `A-B` between `A` and `A\B`, as `-` is below `\`, and a walk over the
// subtree of `A` would stop too early. With -1 for `\`, the order is `A`, `A\B`, `A-B`.
int Rank(char c) {
  return c == '\\' ? -1 : static_cast<unsigned char>(FoldAscii(c));
}

bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Whether `path` names `ancestor` itself or a key below it.
bool IsSameOrBelow(std::string_view path, std::string_view ancestor) {
  if (path.size() < ancestor.size() || !RegNamesEqual(path.substr(0, ancestor.size()), ancestor)) {
    return false;
  }
  // The next character must be a backslash: `HKEY_X\Software` is not below `HKEY_X\Soft`.
  return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

}  // namespace

bool RegNameLess::operator()(std::string_view a, std::string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ra = Rank(a[i]);
    const int rb = Rank(b[i]);
    if (ra != rb) {
      return ra < rb;
    }
  }
  return a.size() < b.size();
}

bool RegNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

bool IsValidValueName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), IsControl);
}

bool IsValidKeyPath(std::string_view path) {
  constexpr std::string_view kRootPrefix = "HKEY_";
  if (path.size() <= kRootPrefix.size() ||
      !RegNamesEqual(path.substr(0, kRootPrefix.size()), kRootPrefix)) {
    return false;
  }
  if (path.back() == '\\' || path.find("\\\\") != std::string_view::npos) {
    return false;
  }
  return IsValidValueName(path);
}

const RegKey* RegDocument::FindKey(std::string_view path) const {
  const auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

RegKey& RegDocument::AddKey(std::string_view path) {
  auto it = keys_.find(path);
  if (it == keys_.end()) {
    it = keys_.emplace(std::string(path), RegKey{std::string(path), {}}).first;
  }
  return it->second;
}

bool RegDocument::KeyExists(std::string_view path) const {
  // Subkeys sort directly after their key, so the first entry not below `path` decides.
  const auto it = keys_.lower_bound(path);
  return it != keys_.end() && IsSameOrBelow(it->first, path);
}

void RegDocument::DeleteTree(std::string_view path) {
  auto it = keys_.lower_bound(path);
  while (it != keys_.end() && IsSameOrBelow(it->first, path)) {
    it = keys_.erase(it);
  }
}

const RegValue* FindValue(const RegKey& key, std::string_view name) {
  const auto it = key.values.find(name);
  return it == key.values.end() ? nullptr : &it->second;
}

void SetValue(RegKey& key, RegValue value) {
  const auto it = key.values.find(value.name);
  if (it == key.values.end()) {
    // Copied first, because the move of `value` takes its name along.
    std::string name = value.name;
    key.values.emplace(std::move(name), std::move(value));
    return;
  }
  value.name = it->first;
  it->second = std::move(value);
}

std::string StringValueText(const RegValue& value) {
  if (!value.utf16) {
    return value.data.substr(0, value.data.find('\0'));
  }
  // Steps by whole UTF-16 units, since a single zero byte is half of an ordinary letter: 41 00 00
  // 00 ends at 2 and gives "A". An odd last byte is never read as a unit.
  std::size_t end = 0;
  while (end + 1 < value.data.size() && (value.data[end] != '\0' || value.data[end + 1] != '\0')) {
    end += 2;
  }
  return Utf16leToUtf8Lenient(std::string_view(value.data).substr(0, end));
}

}  // namespace korvel
