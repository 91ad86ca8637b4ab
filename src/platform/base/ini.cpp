/*
 * Reads and edits settings text while keeping its bytes. The constructor splits the input into
 * lines, each kept raw with its own line end and parsed once into a decoded kind, name and value.
 * Find and Set work on those parsed lines, and Set stores new or changed lines as encoded bytes,
 * so Bytes only joins them. Decode and Encode choose UTF-8 or GBK by the byte-order mark seen at
 * construction.
 */
#include "platform/base/ini.h"

#include "platform/base/text.h"

namespace yz::text {

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
}

std::string IniText::Decode(std::string_view bytes) const { return utf8_ ? SanitizeUtf8(bytes) : FromGbk(bytes); }

std::string IniText::Encode(std::string_view s) const { return utf8_ ? std::string(s) : ToGbk(s); }

IniText::Line IniText::Parse(std::string bytes, std::string end, const IniText& file) {
  Line line;
  line.bytes = std::move(bytes);
  line.end = std::move(end);
  // Lines are classified by their decoded, trimmed text. A '[' line without ']', or a non-comment
  // line without '=', stays Other; the key is everything before the first '='.
  std::string t = Trim(file.Decode(line.bytes));
  if (!t.empty() && t.front() == '[') {
    size_t close = t.find(']');
    if (close != std::string::npos) {
      line.kind = Line::Section;
      line.name = Trim(std::string_view(t).substr(1, close - 1));
    }
  } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
    size_t eq = t.find('=');
    if (eq != std::string::npos) {
      line.kind = Line::Entry;
      line.name = Trim(std::string_view(t).substr(0, eq));
      line.value = Trim(std::string_view(t).substr(eq + 1));
    }
  }
  return line;
}

IniText::IniText(std::string_view bytes) {
  if (bytes.substr(0, kBom.size()) == kBom) {
    utf8_ = true;
    bytes.remove_prefix(kBom.size());
  }
  // An input ending in '\n' adds no empty last line, so Bytes gives back the same bytes.
  while (!bytes.empty()) {
    size_t nl = bytes.find('\n');
    std::string_view body = nl == std::string_view::npos ? bytes : bytes.substr(0, nl);
    const char* end = "";
    if (nl != std::string_view::npos) {
      end = "\n";
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        end = "\r\n";
      }
      bytes.remove_prefix(nl + 1);
    } else {
      bytes = {};
    }
    lines_.push_back(Parse(std::string(body), std::string(end), *this));
  }
}

std::string IniText::Bytes() const {
  std::string out;
  if (utf8_) out = kBom;
  for (auto& l : lines_) {
    out += l.bytes;
    out += l.end;
  }
  return out;
}

bool IniText::Find(std::string_view section, std::string_view key, std::string* value, std::string* spelling) const {
  // Entries before the first section header never match, and a section named twice is searched in
  // each of its parts.
  bool in = false;
  for (auto& l : lines_) {
    if (l.kind == Line::Section) {
      in = SameText(l.name, section);
    } else if (in && l.kind == Line::Entry && SameText(l.name, key)) {
      if (value) {
        std::string v = l.value;
        // Removes one matching pair of quotes: "a b" gives a b, while a lone " stays.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
          v = v.substr(1, v.size() - 2);
        if (Length(v) > kMaxValue) v = Left(v, kMaxValue);
        *value = std::move(v);
      }
      if (spelling) *spelling = l.name;
      return true;
    }
  }
  return false;
}

std::string IniText::NewLineEnd() const {
  for (auto& l : lines_) {
    if (!l.end.empty()) return l.end;
  }
  return "\r\n";
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Line breaks would split the entry; keep the value on its line.
  std::string v = Trim(ReplaceAll(ReplaceAll(value, "\r", " "), "\n", " "));
  bool in = false;
  // Holds the last entry, or the header, of the matching section seen so far. A new key therefore
  // lands after that section's last entry, before any comments or blank lines that follow it.
  size_t after = std::string::npos;  // the line the new entry follows
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    if (l.kind == Line::Section) {
      in = SameText(l.name, section);
      if (in) after = i;
    } else if (in && l.kind == Line::Entry) {
      after = i;
      if (SameText(l.name, key)) {
        // Only the value's bytes change: the key as spelled, the blanks around '=' and the
        // line end stay. '=' is never part of a multi-byte GBK or UTF-8 character.
        size_t eq = l.bytes.find('=');
        size_t start = eq + 1;
        while (start < l.bytes.size() && (l.bytes[start] == ' ' || l.bytes[start] == '\t')) ++start;
        l.bytes = l.bytes.substr(0, start) + Encode(v);
        l.value = v;
        return;
      }
    }
  }
  std::string end = NewLineEnd();
  // A final line without a line end gets one before anything is added after it.
  if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = end;
  Line entry = Parse(Encode(std::string(key) + "=" + v), end, *this);
  if (after != std::string::npos) {
    lines_.insert(lines_.begin() + static_cast<long>(after) + 1, std::move(entry));
    return;
  }
  // A blank line separates a new section from a last line that holds text.
  if (!lines_.empty() && !Trim(Decode(lines_.back().bytes)).empty()) lines_.push_back(Parse("", end, *this));
  lines_.push_back(Parse(Encode("[" + std::string(section) + "]"), end, *this));
  lines_.push_back(std::move(entry));
}

}  // namespace yz::text
